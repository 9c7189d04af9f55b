/* tolvek: builds a sound archive from WAV files.
 *
 * The program is always interactive: it prompts on standard output and reads
 * one answer per line from standard input (output file name, then per sound a
 * WAV file name, a group and a sample number), so a prepared answer list can
 * be piped into it. WAV files are copied into the archive unchanged.
 *
 * Archive layout (little-endian):
 *   header, 512 bytes: "VandelorSnd\0", u32 4, u32 sound count, u32 512, zeros;
 *   per sound: u32 next subheader offset, u32 WAV length, s32 group,
 *              s32 sample number, then the WAV bytes.
 *
 * The archive is written into a temporary file created beside the output and
 * renamed over it only when complete, so a failed run never leaves a partial
 * archive behind and never costs the user an archive that was already there.
 * Typed at a terminal, the name of an existing archive is replaced only when the
 * user says so; a piped answer list replaces it without asking.
 *
 * Input files must be WAV files the engine plays (the kit's one check of a WAV file,
 * engine/support/wavcheck.h: plain PCM, mono or stereo, 8 or 16 bits, 1000 to 384000 Hz, whole
 * and consistent); another file ends the run with its reason and no archive is written. Group
 * and sample answers must be
 * numbers the archive's signed 32-bit fields hold, -2147483648 to 2147483647
 * (another answer is refused and asked again; an empty answer keeps the
 * previous number).
 *
 * Answer lists may come from Windows: file names with '\' and in any letter
 * case resolve through the platform layer's path resolver.
 */
#include <errno.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/support/platform.h"
#include "engine/support/util.h"
#include "engine/support/wavcheck.h"
#include "tools/tolvek/tolvek.h"

#define ANSWER_SIZE 512
#define HEADER_SIZE 512
#define SUBHEADER_SIZE 16

static void Flush(void) {
    fflush(stdout);
}

/* What went wrong goes to standard error, after the prompts standard output holds so far (so that
 * the two read in order on a terminal). */
static void Fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void Fail(const char *format, ...) {
    fflush(stdout);
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    fflush(stderr);
}

/* Reads answer lines until one that does not start with ';'. */
static int ReadAnswerSkippingComments(char *buf, size_t size, FILE *in) {
    for (;;) {
        if (!ReadTextLine(buf, size, in)) return 0;
        if (buf[0] != ';') return 1;
    }
}

static void PutU32(unsigned char *p, uint32_t v) {
    p[0] = (unsigned char)(v & 0xFF);
    p[1] = (unsigned char)((v >> 8) & 0xFF);
    p[2] = (unsigned char)((v >> 16) & 0xFF);
    p[3] = (unsigned char)((v >> 24) & 0xFF);
}

/* Reads a group or sample number answer. A number from -2147483648 to 2147483647
 * (blanks around it and a leading sign allowed) is taken; an empty answer, or the end of
 * input, keeps the previous value; anything else is refused and the question asked again. */
static void ReadNumberAnswer(const char *prompt, int *value) {
    char line[ANSWER_SIZE];
    for (;;) {
        printf("%s", prompt);
        Flush();
        if (!ReadAnswerSkippingComments(line, sizeof line, stdin)) return;
        const char *p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == 0) return;
        const int negative = *p == '-';
        if (*p == '+' || *p == '-') p++;
        const char *digits = p;
        long long v = 0;
        while (*p >= '0' && *p <= '9') {
            if (v <= 2147483648LL) v = v * 10 + (*p - '0');
            p++;
        }
        const int hadDigits = p > digits;
        while (*p == ' ' || *p == '\t')
            p++;
        if (negative) v = -v;
        if (hadDigits && *p == 0 && v >= -2147483648LL && v <= 2147483647LL) {
            *value = (int)v;
            return;
        }
        Fail("Not a number from -2147483648 to 2147483647: %s\n", line);
    }
}

/* Whether the file starts like a WAV file: "RIFF", a length, "WAVE" (the kit's one test of
 * them). The file position is put back at the start. */
static int IsWavFile(FILE *f) {
    unsigned char head[12];
    size_t n = fread(head, 1, sizeof head, f);
    rewind(f);
    return Wav_IsRiffWave(head, n);
}

static void PrintUsage(void) {
    printf("\n"
           "Usage: tolvek [-h]\n"
           "\n"
           "Builds a sound archive (.snd) from WAV files. Tolvek asks for everything on\n"
           "standard input, one answer a line, so a prepared answer list can be piped in:\n"
           "  Enter filename of output SND file:  the archive to write (empty: cancel)\n"
           "then for every sound:\n"
           "  Enter name of input WAV file:  a WAV file to add (empty or end of input: done)\n"
           "  Group no:                      its group number, -2147483648 to 2147483647\n"
           "  Sample no:                     its sample number, -2147483648 to 2147483647\n"
           "Every WAV file must be one the engine plays: plain PCM, mono or stereo, 8 or\n"
           "16 bits, 1000 to 384000 Hz; another one ends the run with its reason.\n"
           "Answer lines starting with ';' are skipped. An empty group or sample answer\n"
           "keeps the previous number (0 at first). At a terminal, replacing an existing\n"
           "archive asks first; a piped list replaces it without asking.\n"
           "\n"
           "Example: printf 'out.snd\\nhit.wav\\n0\\n1\\n' | tolvek\n"
           "\n"
           "Exit status: 0 the archive was written; 1 cancelled or failed.\n");
    Flush();
}

/* Typed at a terminal, an existing archive is replaced only when the user says
 * yes; a piped answer list (the character editor's export) replaces it. */
static int MayReplace(const char *name) {
    if (!isatty(fileno(stdin))) return 1;
    char line[ANSWER_SIZE];
    printf("%s exists. Replace it? (y/n)  ", name);
    Flush();
    if (!ReadTextLine(line, sizeof line, stdin)) return 0;
    return (line[0] == 'y' || line[0] == 'Y') && (line[1] == 0 || strcmp(line + 1, "es") == 0);
}

/* Appends one WAV file with its subheader. Returns 1, or 0 after printing why. */
static int AppendSound(SafeOutput *out, FILE *wav, const char *name, int group, int sample) {
    struct stat st;
    if (fstat(fileno(wav), &st) != 0 || !S_ISREG(st.st_mode)) {
        Fail("\nError reading file: %s: not a regular file\n", name);
        return 0;
    }
    if (fseek(wav, 0, SEEK_END) != 0) {
        Fail("\nError reading file: %s: %s\n", name, strerror(errno));
        return 0;
    }
    long size = ftell(wav);
    long pos = ftell(out->file);
    if (size < 0 || pos < 0 || fseek(wav, 0, SEEK_SET) != 0) {
        Fail("\nError reading file: %s: %s\n", name, strerror(errno));
        return 0;
    }
    /* Offsets and lengths are 32-bit in the archive. */
    if ((uint64_t)pos + SUBHEADER_SIZE + (uint64_t)size > 0xFFFFFFFFu) {
        Fail("\nFile too large for a sound archive: %s\n", name);
        return 0;
    }
    unsigned char *buffer = (unsigned char *)malloc(size > 0 ? (size_t)size : 1);
    if (!buffer) {
        Fail("Not enough memory to allocate buffer.\n");
        return 0;
    }
    if (size > 0 && fread(buffer, 1, (size_t)size, wav) != (size_t)size) {
        const int why = ferror(wav) ? errno : 0;
        free(buffer);
        Fail("\nError reading file: %s: %s\n", name, why ? strerror(why) : "the file got shorter");
        return 0;
    }
    /* The archive takes only sounds the engine plays: the kit's one check of a WAV file. */
    WavCheck check;
    if (Wav_CheckMemory(buffer, (size_t)size, &check) != WAVCHECK_OK) {
        char why[256];
        free(buffer);
        Fail("\nNot a sound the engine plays: %s: %s\n", name, Wav_CheckReason(&check, why, sizeof why));
        return 0;
    }
    unsigned char sub[SUBHEADER_SIZE];
    PutU32(sub + 0, (uint32_t)(pos + SUBHEADER_SIZE + size));
    PutU32(sub + 4, (uint32_t)size);
    PutU32(sub + 8, (uint32_t)group);
    PutU32(sub + 12, (uint32_t)sample);
    int ok = fwrite(sub, 1, sizeof sub, out->file) == sizeof sub &&
             (size == 0 || fwrite(buffer, 1, (size_t)size, out->file) == (size_t)size);
    const int why = errno;
    free(buffer);
    if (!ok) Fail("\nError writing to %s: %s\n", out->finalPath, strerror(why));
    return ok;
}

int SoundBuilderMain(int argc, char **argv) {
    char outName[ANSWER_SIZE];
    char wavName[ANSWER_SIZE];
    SafeOutput out;
    memset(&out, 0, sizeof out);

    printf("Tolvek ver %i.%i%i  %s\n", 1, 0, 2, "(2026-11-16)");
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "-h") == 0 || strcmp(arg, "-?") == 0 || strcmp(arg, "--help") == 0) {
            PrintUsage();
            return 0;
        }
        if (arg[0] == '-') {
            Fail("Error: Invalid option %s\n", arg);
            PrintUsage();
            return 1;
        }
    }
    printf("Running in interactive mode.\n");
    printf("Enter filename of output SND file:  ");
    Flush();
    if (!ReadTextLine(outName, sizeof outName, stdin) || outName[0] == 0) {
        Fail("Canceled.\n");
        Flush();
        return 1;
    }

    printf("\nOpening new file...\n");
    Flush();
    if (!SafeOutput_Open(&out, outName, "wb+")) {
        Fail("create failure: %s: %s\n", outName, out.error);
        Flush();
        return 1;
    }
    if (out.targetExisted && !MayReplace(outName)) {
        SafeOutput_Discard(&out);
        Fail("Canceled.\n");
        Flush();
        return 1;
    }

    unsigned char header[HEADER_SIZE];
    memset(header, 0, sizeof header);
    if (fwrite(header, 1, sizeof header, out.file) != sizeof header) {
        Fail("\nError writing to %s: %s\n", outName, strerror(errno));
        SafeOutput_Discard(&out);
        return 1;
    }

    int count = 0;
    int group = 0;
    int sample = 0;
    for (;;) {
        printf("\nEnter name of input WAV file:  ");
        Flush();
        if (!ReadAnswerSkippingComments(wavName, sizeof wavName, stdin) || wavName[0] == 0) break;

        errno = 0;
        FILE *wav = Platform_FOpen(wavName, "rb");
        if (!wav) {
            if (errno == ENOENT || errno == 0)
                Fail("\nNo such file: %s\n", wavName);
            else
                Fail("\nCan't open %s: %s\n", wavName, Platform_FileError());
            Flush();
            SafeOutput_Discard(&out);
            return 1;
        }
        // The archive never takes in a file it replaces: the output under another name (a link,
        // another spelling or letter case), or the temporary file it is written into.
        if (Platform_SameFile(wavName, out.finalPath) || Platform_SameFile(wavName, out.tempPath)) {
            fclose(wav);
            Fail("\nCan't read %s: it is the output SND file %s\n", wavName, outName);
            Flush();
            SafeOutput_Discard(&out);
            return 1;
        }
        if (!IsWavFile(wav)) {
            fclose(wav);
            Fail("\nNot a WAV file: %s\n", wavName);
            Flush();
            SafeOutput_Discard(&out);
            return 1;
        }
        ReadNumberAnswer("Group no:  ", &group);
        ReadNumberAnswer("Sample no:  ", &sample);
        int ok = AppendSound(&out, wav, wavName, group, sample);
        fclose(wav);
        if (!ok) {
            Flush();
            SafeOutput_Discard(&out);
            return 1;
        }
        count++;
    }

    memcpy(header, "VandelorSnd", 12);
    PutU32(header + 12, 4);
    PutU32(header + 16, (uint32_t)count);
    PutU32(header + 20, HEADER_SIZE);
    printf("\nWriting out new header...\n");
    printf("Total number of sounds:  %d\n", count);
    Flush();
    rewind(out.file);
    if (fwrite(header, 1, sizeof header, out.file) != sizeof header) {
        Fail("\nError writing to %s: %s\n", outName, strerror(errno));
        SafeOutput_Discard(&out);
        Flush();
        return 1;
    }
    if (!SafeOutput_Commit(&out)) {
        Fail("\nError writing to %s: %s\n", outName, out.error);
        Flush();
        return 1;
    }
    return 0;
}
