// The workspaces, document editors and extra editors of the program, by kind:
// the one table the main window registers with the interface.
#ifndef PM3_SHELL_WINDOW_EDITORSREGISTRY_H
#define PM3_SHELL_WINDOW_EDITORSREGISTRY_H

class QInterface;

// Makes every workspace, document editor and extra editor and registers them
// with the interface in type order (workspaces 0 and 1, editors 0 to 5,
// extra editors 0 to 2). The interface owns them.
void registerEditors(QInterface *frame);

#endif
