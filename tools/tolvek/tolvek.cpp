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
 *
 * Answer lists may come from Windows: file names with '\' and in any letter
 * case resolve through the platform layer's path resolver.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/support/platform.h"
#include "tools/tolvek/tolvek.h"

#define ANSWER_SIZE 512
#define HEADER_SIZE 512
#define SUBHEADER_SIZE 16

static void Flush(void) {
    fflush(stdout);
}

/* Reads one answer line (at most ANSWER_SIZE - 1 characters kept; the rest of
 * a longer line is dropped so that it cannot become the next answer).
 * The line feed and a carriage return before it are removed.
 * Returns 1 when a line was read, 0 at the end of input. */
static int ReadAnswer(char *buf, size_t size, FILE *in) {
    if (!fgets(buf, (int)size, in)) {
        buf[0] = 0;
        return 0;
    }
    size_t n = strlen(buf);
    if (n > 0 && buf[n - 1] == '\n') {
        buf[--n] = 0;
    } else if (!feof(in)) {
        int c;
        while ((c = fgetc(in)) != EOF && c != '\n') {
        }
    }
    if (n > 0 && buf[n - 1] == '\r') buf[--n] = 0;
    return 1;
}

/* Reads answer lines until one that does not start with ';'. */
static int ReadAnswerSkippingComments(char *buf, size_t size, FILE *in) {
    for (;;) {
        if (!ReadAnswer(buf, size, in)) return 0;
        if (buf[0] != ';') return 1;
    }
}

static void PutU32(unsigned char *p, uint32_t v) {
    p[0] = (unsigned char)(v & 0xFF);
    p[1] = (unsigned char)((v >> 8) & 0xFF);
    p[2] = (unsigned char)((v >> 16) & 0xFF);
    p[3] = (unsigned char)((v >> 24) & 0xFF);
}

/* Reads a group or sample number answer; a line that does not scan keeps the
 * previous value. */
static void ReadNumberAnswer(const char *prompt, int *value) {
    char line[ANSWER_SIZE];
    printf("%s", prompt);
    Flush();
    if (ReadAnswerSkippingComments(line, sizeof line, stdin)) {
        int v;
        if (sscanf(line, "%d", &v) == 1) *value = v;
    }
}

/* Appends one WAV file with its subheader. Returns 1, or 0 after printing why. */
static int AppendSound(SafeOutput *out, FILE *wav, const char *name, int group, int sample) {
    struct stat st;
    if (fstat(fileno(wav), &st) != 0 || !S_ISREG(st.st_mode) || fseek(wav, 0, SEEK_END) != 0) {
        printf("\nError reading file: %s\n", name);
        return 0;
    }
    long size = ftell(wav);
    long pos = ftell(out->file);
    if (size < 0 || pos < 0 || fseek(wav, 0, SEEK_SET) != 0) {
        printf("\nError reading file: %s\n", name);
        return 0;
    }
    /* Offsets and lengths are 32-bit in the archive. */
    if ((uint64_t)pos + SUBHEADER_SIZE + (uint64_t)size > 0xFFFFFFFFu) {
        printf("\nFile too large for a sound archive: %s\n", name);
        return 0;
    }
    unsigned char *buffer = (unsigned char *)malloc(size > 0 ? (size_t)size : 1);
    if (!buffer) {
        printf("Not enough memory to allocate buffer.\n");
        return 0;
    }
    if (size > 0 && fread(buffer, 1, (size_t)size, wav) != (size_t)size) {
        free(buffer);
        printf("\nError reading file: %s\n", name);
        return 0;
    }
    unsigned char sub[SUBHEADER_SIZE];
    PutU32(sub + 0, (uint32_t)(pos + SUBHEADER_SIZE + size));
    PutU32(sub + 4, (uint32_t)size);
    PutU32(sub + 8, (uint32_t)group);
    PutU32(sub + 12, (uint32_t)sample);
    int ok = fwrite(sub, 1, sizeof sub, out->file) == sizeof sub &&
             (size == 0 || fwrite(buffer, 1, (size_t)size, out->file) == (size_t)size);
    free(buffer);
    if (!ok) printf("\nError writing to %s\n", out->finalPath);
    return ok;
}

int SoundBuilderMain(void) {
    char outName[ANSWER_SIZE];
    char wavName[ANSWER_SIZE];
    SafeOutput out;
    memset(&out, 0, sizeof out);

    printf("Tolvek ver %i.%i%i  %s\n", 1, 0, 2, "(2010-05-04)");
    printf("Running in interactive mode.\n");
    printf("Enter filename of output SND file:  ");
    Flush();
    if (!ReadAnswer(outName, sizeof outName, stdin) || outName[0] == 0) {
        printf("Canceled.");
        Flush();
        return 1;
    }

    printf("\nOpening new file...\n");
    Flush();
    if (!SafeOutput_Open(&out, outName, "wb+")) {
        printf("create failure");
        Flush();
        return 1;
    }

    unsigned char header[HEADER_SIZE];
    memset(header, 0, sizeof header);
    if (fwrite(header, 1, sizeof header, out.file) != sizeof header) {
        printf("\nError writing to %s\n", outName);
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

        FILE *wav = Platform_FOpen(wavName, "rb");
        if (!wav) {
            printf("\nNo such file: %s\n", wavName);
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
    if (fwrite(header, 1, sizeof header, out.file) != sizeof header || !SafeOutput_Commit(&out)) {
        if (out.file) SafeOutput_Discard(&out);
        printf("\nError writing to %s\n", outName);
        Flush();
        return 1;
    }
    return 0;
}
