/* tolvek: interactive sound archive builder. */
#ifndef TOOLS_TOLVEK_TOLVEK_H
#define TOOLS_TOLVEK_TOLVEK_H

/* Runs the prompts on standard input and output and builds the archive.
 * Returns the process exit status: 0 built, 1 cancelled or failed. */
int SoundBuilderMain(void);

#endif
