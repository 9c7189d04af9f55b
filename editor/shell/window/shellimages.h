// The program's own pictures in its resources under ":/imgs/Imgs/": the
// splash "Splash.png", the logo "pm3.png", the issue icons "error.png",
// "warn.png", "info.png" and "ok.png", and "unknown.png".
#ifndef PM3_SHELL_WINDOW_SHELLIMAGES_H
#define PM3_SHELL_WINDOW_SHELLIMAGES_H

// Registers them; the program calls it once before it shows anything.
void initShellImages();

#endif
