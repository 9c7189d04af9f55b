/* tolvek: interactive sound archive builder. */
#ifndef TOOLS_TOLVEK_TOLVEK_H
#define TOOLS_TOLVEK_TOLVEK_H

/* Runs the prompts on standard input and output and builds the archive.
 * The only arguments are -h, -? and --help (the usage); another option is
 * refused. Returns the process exit status: 0 built (or the usage shown),
 * 1 cancelled or failed. */
int SoundBuilderMain(int argc, char **argv);

#endif
