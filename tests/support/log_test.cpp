// Status log, rings, errors, the fatal report, and the lookups FindDataFile and
// GetRequiredString.
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "tests/common/files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
std::vector<std::string> RingLines(const TextRing *r) {
    std::vector<std::string> out;
    for (int i = r->oldest;; i = (i + 1) % r->lineCount) {
        out.push_back(r->lines[i]);
        if (i == r->current) break;
    }
    return out;
}

// Runs the body inside a private folder (the status log is written to the working directory).
class InDir {
  public:
    explicit InDir(const std::string &dir) {
        getcwd(old_, sizeof old_);
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InDir() { EXPECT_EQ(chdir(old_), 0); }

  private:
    char old_[4096];
};
} // namespace

TEST(TextRing, AppendSplitsAndWraps) {
    TextRing *r = TextRing_Create(3, 5); // 4 characters per line
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(RingLines(r), std::vector<std::string>{""});
    TextRing_Append(r, "ab\n");
    EXPECT_EQ(RingLines(r), (std::vector<std::string>{"ab", ""}));
    TextRing_Append(r, "abcdefghij"); // longer than a line: split without losing a character
    EXPECT_EQ(RingLines(r), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    TextRing_Append(r, "k\nlm");
    EXPECT_EQ(RingLines(r), (std::vector<std::string>{"efgh", "ijk", "lm"}));
    TextRing_Printf(r, "%d\n", 42);
    EXPECT_EQ(RingLines(r), (std::vector<std::string>{"ijk", "lm42", ""}));
    TextRing_SetPrintf("x%sz", r, "y");
    EXPECT_EQ(r->oldest, 0);
    EXPECT_EQ(RingLines(r), std::vector<std::string>{"xyz"});
    TextRing_Free(r);
    TextRing_Free(nullptr);
    EXPECT_EQ(TextRing_Create(0, 10), nullptr);
    EXPECT_EQ(TextRing_Create(4, 1), nullptr);
}

TEST(TextRing, CopyTail) {
    TextRing *r = TextRing_Create(8, 32);
    for (int i = 1; i <= 5; ++i)
        TextRing_Printf(r, "line %d\n", i);
    char buf[256] = "head:";
    TextRing_CopyTail(sizeof buf - 5, 20, r, buf);
    EXPECT_STREQ(buf, "head:line 1\nline 2\nline 3\nline 4\nline 5\n");
    buf[0] = 0;
    TextRing_CopyTail(sizeof buf, 2, r, buf); // two whole lines before the (empty) current one
    EXPECT_STREQ(buf, "line 4\nline 5\n");
    TextRing_Append(r, "partial");
    buf[0] = 0;
    TextRing_CopyTail(sizeof buf, 3, r, buf);
    EXPECT_STREQ(buf, "line 3\nline 4\nline 5\npartial");
    buf[0] = 0;
    TextRing_CopyTail(sizeof buf, -1, r, buf);
    EXPECT_STREQ(buf, "line 1\nline 2\nline 3\nline 4\nline 5\npartial");
    // Bounded by the space.
    char small[10] = "";
    TextRing_CopyTail(sizeof small, -1, r, small);
    EXPECT_STREQ(small, "line 1\nli");
    char one[2] = "z";
    TextRing_CopyTail(1, -1, r, one);
    EXPECT_STREQ(one, "z");
    // After wrapping, -1 starts at the oldest line held.
    for (int i = 6; i <= 20; ++i)
        TextRing_Printf(r, "line %d\n", i);
    buf[0] = 0;
    TextRing_CopyTail(sizeof buf, -1, r, buf);
    EXPECT_STREQ(buf, "line 14\nline 15\nline 16\nline 17\nline 18\nline 19\nline 20\n");
    TextRing_Free(r);
}

TEST(TextRing, ConcurrentWritersKeepLinesWhole) {
    TextRing *ring = TextRing_Create(4096, 64);
    Log_SetErrorRing(ring);
    const int perThread = 500;
    auto writer = [&](int id) {
        for (int i = 0; i < perThread; ++i) {
            if (i % 2)
                ErrorPrintf("thread %d message %d\n", id, i);
            else
                TextRing_Printf(ring, "thread %d message %d\n", id, i);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(writer, t);
    for (auto &t : threads)
        t.join();
    Log_SetErrorRing(nullptr);
    std::vector<std::string> lines = RingLines(ring);
    ASSERT_EQ(lines.size(), 4u * perThread + 1);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        int id, n;
        char tail;
        ASSERT_EQ(sscanf(lines[i].c_str(), "thread %d message %d%c", &id, &n, &tail), 2) << lines[i];
    }
    TextRing_Free(ring);
}

TEST(StatusLog, WritesBannerMirrorsAndCloses) {
    tkt::TempDir dir;
    InDir in(dir.path());
    ASSERT_EQ(StatusLog_Open(), 1);
    ASSERT_NE(StatusLog_Ring(), nullptr);
    EXPECT_EQ(StatusLog_Ring()->lineCount, 64);
    EXPECT_EQ(StatusLog_Ring()->lineWidth, 8096);
    StatusLog_Printf("Initializing %s...", "timer");
    StatusLog_Printf("OK\n");
    // Flushed at once: the file holds the line before the log is closed.
    std::string text = tkt::ReadFile("tarko.log");
    EXPECT_EQ(text, "------------------------------------------\n"
                    "T.A.R.K.O ver 1.10 (2026.12.01) status log\n"
                    "------------------------------------------\n"
                    "Initializing timer...OK\n");
    std::vector<std::string> lines = RingLines(StatusLog_Ring());
    EXPECT_EQ(lines[lines.size() - 2], "Initializing timer...OK");

    // The message ring may be the status log's ring; freeing that ring clears it.
    Log_SetMessageRing(StatusLog_Ring());
    MessagePrintf("msg %d\n", 1);
    WarnPlayerText(12, "Hero", 56, 200, -1, "bad value");
    WarnPlayerText(3, "Hero", 56, 200, 17, "bad value");
    lines = RingLines(StatusLog_Ring());
    EXPECT_EQ(lines[lines.size() - 4], "msg 1");
    EXPECT_EQ(lines[lines.size() - 3], "12  : Warning: Player Hero (56) in state 200: bad value");
    EXPECT_EQ(lines[lines.size() - 2], "3   : Warning: Player Hero (56) in state 200 (line 17): bad value");
    StatusLog_AttachRing(TextRing_Create(4, 16));
    EXPECT_EQ(Log_MessageRing(), nullptr);
    StatusLog_Close();
    EXPECT_EQ(StatusLog_Get(), nullptr);
    StatusLog_Printf("dropped\n"); // no log: nothing happens
    MessagePrintf("dropped\n");
}

std::string Repeat(const std::string &piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A line of the status log keeps its first 4096 bytes, in whole UTF-8 characters, and ends with a
// mark of how many bytes it held, in the file and in the mirror ring, however many messages it
// took (a character may begin in one message and end in the next); shorter lines are whole.
TEST(StatusLog, LongLinesAreCutWithTheirLength) {
    const std::string a4096(4096, 'a');
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E"; // 2, 3, 4 bytes
    const auto mark = [](long n) { return " [... cut: the line held " + std::to_string(n) + " bytes]"; };
    const struct {
        const char *what;
        std::vector<std::string> messages;
        std::string kept; // after the banner
    } cases[] = {
        {"100000 characters in 13 messages",
         {std::string(8000, 'a'), std::string(8000, 'a'), std::string(8000, 'a'), std::string(8000, 'a'),
          std::string(8000, 'a'), std::string(8000, 'a'), std::string(8000, 'a'), std::string(8000, 'a'),
          std::string(8000, 'a'), std::string(8000, 'a'), std::string(8000, 'a'), std::string(8000, 'a'),
          std::string(4000, 'a') + "\nnext\n"},
         a4096 + mark(100000) + "\nnext\n"},
        {"a long line between short ones in one message",
         {"short\n" + std::string(5000, 'a') + "\nafter\n"},
         "short\n" + a4096 + mark(5000) + "\nafter\n"},
        {"the longest line kept whole", {a4096 + "\n"}, a4096 + "\n"},
        {"one character more", {a4096 + "b\n"}, a4096 + mark(4097) + "\n"},
        {"a line begun short and ended long",
         {"Loading ", std::string(6000, 'a') + "...OK\n"},
         "Loading " + std::string(4088, 'a') + mark(6013) + "\n"},
        {"a cut line the log closes on", {std::string(5000, 'a')}, a4096 + mark(5000)},
        {"two-byte characters that end where the line may",
         {Repeat(e, 3000) + "\n"},
         Repeat(e, 2048) + mark(6000) + "\n"},
        {"a three-byte character that would reach past the end",
         {std::string(4095, 'a') + euro + "\n"},
         std::string(4095, 'a') + mark(4098) + "\n"},
        {"a four-byte character split between two messages at the end",
         {std::string(4094, 'a') + clef.substr(0, 2), clef.substr(2) + "b\n"},
         std::string(4094, 'a') + mark(4099) + "\n"},
        {"a character split between two messages inside the line",
         {std::string(10, 'a') + clef.substr(0, 1), clef.substr(1) + "\n"},
         std::string(10, 'a') + clef + "\n"},
        {"a line of only three-byte characters",
         {Repeat(euro, 1400) + "\n"},
         Repeat(euro, 1365) + mark(4200) + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tkt::TempDir dir;
        InDir in(dir.path());
        ASSERT_EQ(StatusLog_Open(), 1);
        const std::string banner = tkt::ReadFile("tarko.log");
        for (const std::string &m : c.messages)
            StatusLog_Printf("%s", m.c_str());
        // the mirror ring holds what the file holds (a kept line fits in one of its lines)
        std::string ring;
        for (const std::string &line : RingLines(StatusLog_Ring()))
            ring += (ring.empty() ? "" : "\n") + line;
        StatusLog_Close();
        const std::string log = tkt::ReadFile("tarko.log");
        EXPECT_EQ(log, banner + c.kept);
        EXPECT_TRUE(tkt::IsUtf8(log));
        if (c.kept.back() == '\n') {
            EXPECT_EQ(ring, banner + c.kept);
        }
    }
}

// What a message too long for its buffer or a ring line keeps ends with a whole character: a
// message cut to 8095 bytes, and a ring line full in the middle of a character, which goes on
// whole in the next line.
TEST(StatusLog, CutsKeepWholeCharacters) {
    const std::string euro = "\xE2\x82\xAC";
    for (size_t lead : {0, 1, 2}) {
        SCOPED_TRACE(lead);
        tkt::TempDir dir;
        FILE *f = fopen((dir / "long.log").c_str(), "w");
        ASSERT_NE(f, nullptr);
        LogFile big{f, 1, 9, 0, nullptr, 0, 0, 0};
        Log_SetDiagnosticLog(&big);
        // lines short enough to keep, a message longer than its buffer
        std::string text = std::string(lead, 'x');
        for (int i = 0; i < 400; ++i)
            text += Repeat(euro, 9) + "\n";
        Log_Printf(1, "%s", text.c_str());
        Log_SetDiagnosticLog(nullptr);
        fclose(f);
        const std::string kept = tkt::ReadFile(dir / "long.log");
        EXPECT_TRUE(tkt::IsUtf8(kept));
        EXPECT_GE(kept.size(), 8095u - 2);
        EXPECT_LE(kept.size(), 8095u);
        EXPECT_EQ(kept, text.substr(0, kept.size()));
    }
    TextRing *r = TextRing_Create(4, 8); // 7 bytes a line
    ASSERT_NE(r, nullptr);
    TextRing_Append(r, ("ab" + euro + euro + euro).c_str());
    EXPECT_EQ(RingLines(r), (std::vector<std::string>{"ab" + euro, euro + euro}));
    // a character that a line's end splits between two appends
    TextRing_SetPrintf("%s", r, "abcdef");
    TextRing_Append(r, euro.substr(0, 1).c_str());
    TextRing_Append(r, (euro.substr(1) + "z").c_str());
    EXPECT_EQ(RingLines(r), (std::vector<std::string>{"abcdef", euro + "z"}));
    TextRing_Free(r);
}

TEST(StatusLog, LeveledLogAndMaxLevel) {
    tkt::TempDir dir;
    Log_Printf(3, "nowhere %d\n", 1); // no diagnostic log installed
    FILE *f = fopen((dir / "diag.log").c_str(), "w");
    ASSERT_NE(f, nullptr);
    LogFile log{f, 1, 5, 0, nullptr, 0, 0, 0};
    log.ring = TextRing_Create(4, 64);
    Log_SetDiagnosticLog(&log);
    Log_Printf(3, "error %d\n", 3);
    Log_Printf(7, "progress\n");
    Log_Printf(5, "warning\n");
    Log_SetDiagnosticLog(nullptr);
    fclose(f);
    EXPECT_EQ(tkt::ReadFile(dir / "diag.log"), "error 3\nwarning\n");
    EXPECT_EQ(RingLines(log.ring), (std::vector<std::string>{"error 3", "warning", ""}));
    TextRing_Free(log.ring);

    // Messages are bounded to 8095 characters.
    FILE *g = fopen((dir / "long.log").c_str(), "w");
    LogFile big{g, 1, 9, 0, nullptr, 0, 0, 0};
    std::string huge;
    for (int i = 0; i < 200; ++i)
        huge += std::string(99, 'x') + "\n";
    Log_SetDiagnosticLog(&big);
    Log_Printf(1, "%s", huge.c_str());
    Log_SetDiagnosticLog(nullptr);
    fclose(g);
    EXPECT_EQ(tkt::ReadFile(dir / "long.log").size(), 8095u);
}

TEST(ErrorReports, ErrorRingOrStandardError) {
    testing::internal::CaptureStderr();
    ErrorPrintf("early %s", "problem");
    LogOutOfMemory();
    // each message on a line of its own, also when the one before left its line unended
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "early problem\nOut of memory");
    TextRing *ring = TextRing_Create(32, 1024);
    Log_SetErrorRing(ring);
    ErrorPrintf("Can't open %s\n", "x.def");
    LogOutOfMemory();
    EXPECT_EQ(RingLines(ring), (std::vector<std::string>{"Can't open x.def", "Out of memory"}));
    Log_SetErrorRing(nullptr);
    TextRing_Free(ring);

    LibError_Set("first %d", 1);
    LibError_Append("\nTXTPARSE error opening %s", "a.def");
    EXPECT_STREQ(LibError_Text(), "first 1\nTXTPARSE error opening a.def");
    LibError_Append("%s", std::string(600, 'y').c_str());
    EXPECT_EQ(strlen(LibError_Text()), 255u);
    LibError_Clear();
    EXPECT_STREQ(LibError_Text(), "");
}

// No message of the log runs on into another: an error given without a line feed at its end
// ("Can't find file %s") is followed by the next error on a line of its own, in the error ring
// and in what is kept before the ring exists; a message of the status log (a warning a step
// gives on its way) starts a line of its own after a step's line left open for its result, while
// the step's result still goes on with the step's own line.
TEST(ErrorReports, EveryMessageStandsOnItsOwnLine) {
    TextRing *ring = TextRing_Create(32, 1024);
    Log_SetErrorRing(ring);
    ErrorPrintf("Can't find file %s", "gone_common.cns");
    ErrorPrintf("Error loading %s\n", "chars/basic/basic.def");
    ErrorPrintf("no line feed");
    ErrorPrintf("\n[Characters]: On line: %s", "x, y"); // begins its own line
    ErrorPrintf("%s", "");                              // nothing: no empty line
    ErrorPrintf("last\n");
    EXPECT_EQ(RingLines(ring), (std::vector<std::string>{
                                   "Can't find file gone_common.cns", "Error loading chars/basic/basic.def",
                                   "no line feed", "[Characters]: On line: x, y", "last", ""}));
    Log_SetErrorRing(nullptr);
    TextRing_Free(ring);

    tkt::TempDir dir;
    InDir in(dir.path());
    ASSERT_EQ(StatusLog_Open(), 1);
    StatusLog_Printf("  Loading snd %s...", "basic.snd");
    StatusLog_Message("Warning: SND %s: sound 1,0 left out: why\n", "basic.snd");
    StatusLog_Message("Warning: SND %s: sound 1,1 left out: why\n", "basic.snd");
    StatusLog_Printf("OK\n");
    StatusLog_Printf("  Loading sff %s...", "basic.sff");
    StatusLog_Printf("OK\n");
    StatusLog_Message("Character %s %s", "basic.def", "loaded OK");
    StatusLog_Printf("\n");
    StatusLog_Close();
    const std::string text = tkt::ReadFile("tarko.log");
    const std::string expected = "  Loading snd basic.snd...\n"
                                 "Warning: SND basic.snd: sound 1,0 left out: why\n"
                                 "Warning: SND basic.snd: sound 1,1 left out: why\n"
                                 "OK\n"
                                 "  Loading sff basic.sff...OK\n"
                                 "Character basic.def loaded OK\n";
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;
}

namespace {
void MarkBeforeReport() {
    fputs("[before report]\n", stderr);
}
void MarkBeforeExit() {
    fputs("[before exit]\n", stderr);
}
void MarkQuit() {
    fputs("[quit]\n", stderr);
}

// Sets up the engine-like state in folder dir and dies through FatalErrorf. (The folder is
// entered only here: a death test runs the test body again in its child process.)
void DieWithReport(const std::string &dir, bool withRings, bool longErrors = false) {
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(StatusLog_Open(), 1);
    StatusLog_Printf("Initializing fonts...");
    if (withRings) {
        Log_SetMessageRing(StatusLog_Ring());
        Log_SetErrorRing(TextRing_Create(32, 1024));
        // long messages make a long clipboard tail
        for (int i = 1; i <= 25; ++i)
            MessagePrintf("message %d%s\n", i, longErrors ? (" " + std::string(400, 'm')).c_str() : "");
    }
    // Earlier errors fill the error ring with long lines: with the long clipboard tail, the
    // report is far longer than one message of the log.
    for (int i = 0; longErrors && i < 31; ++i)
        ErrorPrintf("earlier error %d %s\n", i, std::string(1000, 'e').c_str());
    ErrorCause_Set(1);
    LibError_Set("Error loading sys-small.def");
    g_OutOfMemory = 1;
    Log_SetFatalHooks(MarkBeforeReport, MarkBeforeExit, MarkQuit);
    FatalErrorf("Can't load %s\n", "fonts");
}
} // namespace

TEST(ErrorReportsDeathTest, FatalReportGoesToDialogAndLog) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tkt::TempDir dir;
    EXPECT_EXIT(DieWithReport(dir.path(), true), testing::ExitedWithCode(1),
                "==== T.A.R.K.O Error ====\nLibrary \\(built in\\) message: Can't load fonts.");
    std::string log = tkt::ReadFile(dir / "tarko.log");
    const std::string report = "Library (built in) message: Can't load fonts.\n\n"
                               "Library error message: Error loading sys-small.def\n\n"
                               "Out of memory error.\n\n"
                               "Error detected.\n\n"
                               "Can't load fonts\n\n"
                               "Clipboard tail:\n";
    size_t at = log.find("Initializing fonts...\n" + report);
    ASSERT_NE(at, std::string::npos) << log;
    std::string tail = log.substr(at + 22 + report.size());
    // The last 20 lines of the message ring before its (empty) current line.
    std::string expectTail;
    for (int i = 6; i <= 25; ++i)
        expectTail += "message " + std::to_string(i) + "\n";
    EXPECT_EQ(tail, expectTail + "Exit with an error.\n\nLog file successfully closed.\n");
}

// The whole report reaches the log, however long: the error that ended the run comes last.
TEST(ErrorReportsDeathTest, LongReportsReachTheLogWhole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tkt::TempDir dir;
    EXPECT_EXIT(DieWithReport(dir.path(), true, true), testing::ExitedWithCode(1), "Can't load fonts");
    std::string log = tkt::ReadFile(dir / "tarko.log");
    EXPECT_NE(log.find("earlier error 30 eeee"), std::string::npos);
    EXPECT_NE(log.find(std::string(1000 - 7, 'e') + "\nCan't load fonts\n\nClipboard tail:\n"),
              std::string::npos)
        << log.substr(0, 2000);
    EXPECT_NE(log.find("message 25 " + std::string(400, 'm') + "\nExit with an error.\n"), std::string::npos)
        << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
}

// Before the error ring exists, the error that ends the run goes to standard error (within the
// report) and still makes the report say what failed.
TEST(ErrorReportsDeathTest, ReportWithoutRingsUsesTheLogRing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tkt::TempDir dir;
    EXPECT_EXIT(DieWithReport(dir.path(), false), testing::ExitedWithCode(1),
                "\\[before report\\]\n==== T.A.R.K.O Error ====\n[^$]*Can't load fonts\n[^$]*"
                "\\[before exit\\]\n\\[quit\\]");
    std::string log = tkt::ReadFile(dir / "tarko.log");
    EXPECT_NE(log.find("Error detected.\n\nCan't load fonts\n\nClipboard tail:\n---"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Clipboard tail:\n------------------------------------------\nT.A.R.K.O ver 1.10"),
              std::string::npos);
}

namespace {
// Dies as DieWithReport does, with the report note set and standard error written to
// dir/stderr.txt; without rings an error that is not fatal goes first.
void DieShowing(const std::string &dir, bool withRings) {
    ASSERT_NE(freopen((dir + "/stderr.txt").c_str(), "w", stderr), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(StatusLog_Open(), 1);
    StatusLog_Printf("Reading the configuration\n");
    if (withRings) {
        Log_SetMessageRing(StatusLog_Ring());
        Log_SetErrorRing(TextRing_Create(32, 1024));
    } else {
        ErrorPrintf("Early warning\n");
    }
    Log_SetReportNote("tarko runs in %s/.\n", dir.c_str());
    ErrorCause_Set(1);
    Log_SetFatalHooks(MarkBeforeReport, MarkBeforeExit, MarkQuit);
    FatalErrorf("Can't load %s\n", "fonts");
}
} // namespace

// What the report shows (here on standard error) is the report without the clipboard tail,
// ended by the status log's path; each error once, also one that went to standard error before
// the error ring existed. The log keeps the whole report.
TEST(ErrorReportsDeathTest, WhatIsShownHoldsEachErrorOnceAndNamesTheLog) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool withRings : {true, false}) {
        SCOPED_TRACE(withRings ? "with the rings" : "before the rings");
        tkt::TempDir dir;
        char real[4096];
        ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
        const std::string where = real;
        EXPECT_EXIT(DieShowing(where, withRings), testing::ExitedWithCode(1), "");
        const std::string shown = "==== T.A.R.K.O Error ====\n"
                                  "Library (built in) message: Can't load fonts.\n\n"
                                  "Error detected.\n\n"
                                  "Can't load fonts\n\n"
                                  "tarko runs in " +
                                  where + "/.\n" + "The status log " + where +
                                  "/tarko.log tells what the run did.\n\n";
        EXPECT_EQ(tkt::ReadFile(where + "/stderr.txt"), std::string(withRings ? "" : "Early warning\n") +
                                                            "[before report]\n" + shown +
                                                            "[before exit]\n[quit]\n");
        const std::string log = tkt::ReadFile(where + "/tarko.log");
        const std::string report = std::string("Error detected.\n\n") + (withRings ? "" : "Early warning\n") +
                                   "Can't load fonts\n\nClipboard tail:\n";
        EXPECT_NE(log.find(report), std::string::npos) << log;
        EXPECT_NE(log.find("Clipboard tail:\n------------------------------------------\n"
                           "T.A.R.K.O ver 1.10 (2026.12.01) status log\n"),
                  std::string::npos)
            << log;
    }
}

namespace {

// A program with the handlers installed as a shipped build has them (a sanitizer's own handlers of
// the crash signals stand aside), its status log in dir with a line left unended, which then does
// `then` and never looks at a request to end. (In a death test's child.)
void RunWithSignalHandlers(const std::string &dir, const std::function<void()> &then) {
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        signal(crash, SIG_DFL);
    ASSERT_EQ(StatusLog_Open(), 1);
    StatusLog_Printf("Initializing BGM...  ");
    Log_InstallSignalHandlers();
    then();
    for (;;)
        pause();
}

} // namespace

// A crash ends the program at once, wherever it happens (also in a thread holding a lock that
// another thread waits for), with its last words on standard error and as the status log's last
// line, written as nothing else runs; a request to end that the program does not answer ends it
// 10 seconds later, a second one at once. The program is killed by the signal itself, as the
// system reports a crash or an end by SIGTERM.
TEST(SignalsDeathTest, ACrashOrAnUnansweredRequestEndsTheProgramWithItsLastWords) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *what;
        std::function<void()> then;
        int signal;
        const char *said;
    } cases[] = {
        {"a bus error", [] { raise(SIGBUS); }, SIGBUS,
         "Fatal signal SIGBUS (bus error): the program ends.\n"},
        {"a segmentation fault in a thread holding a lock the main thread waits for",
         [] {
             static std::mutex lock;
             std::thread crashing([] {
                 lock.lock();
                 raise(SIGSEGV);
             });
             crashing.detach();
             for (;;) {
                 std::lock_guard<std::mutex> wait(lock);
             }
         },
         SIGSEGV, "Fatal signal SIGSEGV (segmentation fault): the program ends.\n"},
        {"an abort", [] { abort(); }, SIGABRT, "Fatal signal SIGABRT (abort): the program ends.\n"},
        {"SIGTERM left unanswered", [] { raise(SIGTERM); }, SIGTERM,
         "Still running 10 s after SIGTERM: the program ends.\n"},
        {"SIGINT twice",
         [] {
             raise(SIGINT);
             raise(SIGINT);
         },
         SIGINT, "SIGINT again: the program ends.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tkt::TempDir dir;
        std::string said = c.said;
        std::string pattern;
        for (char ch : said.substr(0, said.size() - 1))
            pattern += std::string(strchr("().", ch) ? "\\" : "") + ch;
        EXPECT_EXIT(RunWithSignalHandlers(dir.path(), c.then), testing::KilledBySignal(c.signal), pattern);
        // (no assertion that ends the test here: a death test's child runs the loop to its case)
        const std::string log = tkt::ReadFile(dir / "tarko.log");
        const std::string last = "Initializing BGM...  \n" + said;
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), last.size())), last) << log;
    }
}

// A request to end that the main loop has seen is answered: the program closes in its own time.
TEST(SignalsDeathTest, ARequestSeenLeavesTheProgramItsTimeToClose) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tkt::TempDir dir;
    EXPECT_EXIT(RunWithSignalHandlers(dir.path(),
                                      [] {
                                          raise(SIGTERM);
                                          if (Log_EndRequested() != SIGTERM) _exit(2);
                                          // no deadline is left to end it
                                          _exit(alarm(0) == 0 ? 0 : 3);
                                      }),
                testing::ExitedWithCode(0), "");
}

TEST(Lookups, FindDataFileCandidateOrder) {
    tkt::TempDir dir;
    InDir in(dir.path());
    tkt::WriteFile("caller/Fonts/a.def", "caller");
    tkt::WriteFile("motif/fonts/a.def", "motif");
    tkt::WriteFile("motif/fonts/b.def", "motif");
    tkt::WriteFile("fonts/B.DEF", "cwd");
    tkt::WriteFile("fonts/c.def", "cwd");
    tkt::WriteFile("data/fonts/c.def", "data");
    tkt::WriteFile("data/fonts/d.def", "data");
    tkt::WriteFile("top.def", "top");
    mkdir("data/fonts/e.def", 0755); // a folder is no data file
    FindDataFile_SetMotifDir("motif/");
    TextRing *errors = TextRing_Create(8, 256);
    Log_SetErrorRing(errors);
    const struct {
        const char *path;
        const char *caller;
        int ok;
        const char *content, *directory;
    } cases[] = {
        {"fonts/a.def", "caller/", 1, "caller", "caller/Fonts/"},
        {"fonts\\A.def", nullptr, 1, "motif", "motif/fonts/"},
        {"fonts/b.def", "caller/", 1, "motif", "motif/fonts/"},
        {"c:\\fonts\\c.def", "nowhere/", 1, "cwd", "./fonts/"},
        {"fonts/d.def", "caller/", 1, "data", "data/fonts/"},
        {"fonts/e.def", nullptr, 0, nullptr, nullptr},
        {"fonts/none.def", "caller/", 0, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        char found[TK_PATH_MAX] = "", directory[TK_PATH_MAX] = "";
        EXPECT_EQ(FindDataFile(c.path, found, directory, c.caller), c.ok);
        if (c.ok) {
            EXPECT_EQ(tkt::ReadFile(found), c.content);
            EXPECT_STREQ(directory, c.directory);
        }
    }
    std::string last = errors->lines[errors->current];
    EXPECT_EQ(last.substr(last.size() - 30), "Can't find file fonts/none.def");

    // A leading separator is tried first exactly as given (the empty prefix).
    char cwd[4096];
    getcwd(cwd, sizeof cwd);
    std::string abs = std::string(cwd) + "/fonts/c.def";
    char found[TK_PATH_MAX];
    EXPECT_EQ(FindDataFile(abs.c_str(), found, nullptr, "caller/"), 1);
    EXPECT_EQ(std::string(found), abs);

    EXPECT_EQ(FileExists("TOP.def"), 1);
    EXPECT_EQ(FileExists("data/fonts/e.def"), 0);
    EXPECT_EQ(FileExists("missing"), 0);
    FindDataFile_SetMotifDir(nullptr);
    Log_SetErrorRing(nullptr);
    TextRing_Free(errors);
}

TEST(Lookups, GetRequiredString) {
    const std::string text = "[g]\nname = \"A long quoted name\"\nplain = abc\n";
    Stream *s = Stream_OpenMemory(text.data(), (long)text.size());
    TxtParse *h = TP_Load(s, 0);
    Stream_Close(s);
    TP_FindGroup(h, "g");
    TextRing *errors = TextRing_Create(8, 256);
    Log_SetErrorRing(errors);
    char buf[64];
    EXPECT_EQ(GetRequiredString(h, sizeof buf, "name", buf), 1);
    EXPECT_STREQ(buf, "A long quoted name");
    char small[8];
    EXPECT_EQ(GetRequiredString(h, sizeof small, "name", small), 1);
    EXPECT_STREQ(small, "A lon"); // the cut-off closing quote was put back, so both quotes went
    EXPECT_EQ(GetRequiredString(h, sizeof small, "plain", small), 1);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(GetRequiredString(h, sizeof small, "missing", small), 0);
    EXPECT_STREQ(errors->lines[errors->current], "Cannot find parameter: missing");
    Log_SetErrorRing(nullptr);
    TextRing_Free(errors);
    TP_Free(h);
}
