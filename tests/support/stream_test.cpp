// Streams over a file, a memory block and a zip member.
#include "engine/support/stream.h"
#include "engine/support/stream_zip.h"
#include "tests/common/files.h"
#include "tests/common/zip_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// These tests drive one stream interface over a memory block, a disk file and a zip member,
// checking both the bytes returned and how failures are reported. A failing call returns its own
// failure value and leaves a code in the global g_StreamError, so tests set that to 0 before a
// call whose code they check; otherwise an earlier failure could satisfy the check. Position and
// end state live in the stream, which makes the order of calls within a test significant. Closer
// closes its stream on scope exit, including when an ASSERT leaves the test early, so a stream it
// holds must not also be closed by hand.
struct Closer {
    Stream *s;
    ~Closer() { Stream_Close(s); }
};
} // namespace

TEST(Stream, MemoryLinesFollowTheCarriageReturnRule) {
    // There is no terminating zero here, so the length of 5 passed on opening is what bounds the
    // reads.
    const char data[] = {'A', 'B', '\r', '\n', 'C'};
    Stream *s = Stream_OpenMemory(data, 5);
    Closer c{s};
    char buf[16];
    ASSERT_NE(Stream_Gets(buf, sizeof buf, s), nullptr);
    EXPECT_STREQ(buf, "AB\r");
    ASSERT_NE(Stream_Gets(buf, sizeof buf, s), nullptr);
    EXPECT_STREQ(buf, "\n");
    // Four of the five bytes are consumed at this point. The end is reported as soon as "C" has
    // been read, without needing a further failed read.
    EXPECT_EQ(Stream_Eof(s), 0);
    ASSERT_NE(Stream_Gets(buf, sizeof buf, s), nullptr);
    EXPECT_STREQ(buf, "C");
    EXPECT_EQ(Stream_Eof(s), 1);
    g_StreamError = 0;
    EXPECT_EQ(Stream_Gets(buf, sizeof buf, s), nullptr);
    EXPECT_EQ(g_StreamError, STREAM_ERR_END);

    // Size limits: size 1 gives an empty string, size 3 two characters.
    Stream_Seek(s, 0, 0);
    ASSERT_NE(Stream_Gets(buf, 1, s), nullptr);
    EXPECT_STREQ(buf, "");
    ASSERT_NE(Stream_Gets(buf, 3, s), nullptr);
    EXPECT_STREQ(buf, "AB");
}

// The bytes hold 1 to 14, so each value read back also tells which offset it came from.
TEST(Stream, MemoryReadsShortAndIntegers) {
    unsigned char data[14];
    for (int i = 0; i < 14; ++i)
        data[i] = (unsigned char)(i + 1);
    Stream *s = Stream_OpenMemory(data, sizeof data);
    Closer c{s};
    Stream_Seek(s, 4, 0);
    unsigned char out[12] = {0};
    g_StreamError = 0;
    EXPECT_EQ(Stream_Read(out, 4, 3, s), 2u); // 10 bytes left
    // The read asks for 12 bytes but only 10 remain. The result counts the two complete items of
    // 4, yet the 2 bytes of the unfinished third are copied as well, and out[10] keeps its zero.
    EXPECT_EQ(out[9], 14);
    EXPECT_EQ(out[10], 0);
    EXPECT_EQ(g_StreamError, STREAM_ERR_END);
    EXPECT_EQ(Stream_Eof(s), 1);

    Stream_Seek(s, 0, 0);
    uint32_t v32 = 0;
    ASSERT_EQ(Stream_ReadU32(s, &v32), 0);
    // Integers are little-endian: bytes 1, 2, 3, 4 give 0x04030201, and the following 5, 6 give
    // 0x0605.
    EXPECT_EQ(v32, 0x04030201u);
    uint16_t v16 = 0;
    ASSERT_EQ(Stream_ReadU16(s, &v16), 0);
    EXPECT_EQ(v16, 0x0605);
    uint8_t v8 = 0;
    ASSERT_EQ(Stream_ReadU8(s, &v8), 0);
    EXPECT_EQ(v8, 7);
    // One byte left: the 16-bit read fails and consumes it.
    Stream_Seek(s, -1, 2);
    // The marker value shows that a failed read leaves the caller's variable untouched.
    v16 = 0xBEEF;
    EXPECT_EQ(Stream_ReadU16(s, &v16), -1);
    EXPECT_EQ(v16, 0xBEEF);
    EXPECT_EQ(Stream_Tell(s), 14);
    EXPECT_EQ(Stream_ReadU8(s, &v8), -1);
    EXPECT_EQ(Stream_ReadU32(s, &v32), -1);
    EXPECT_EQ(Stream_Getc(s), -1);
}

TEST(Stream, MemorySeekBounds) {
    char data[10] = {0};
    Stream *s = Stream_OpenMemory(data, 10);
    Closer c{s};
    // The rows depend on their order, since an origin of 1 counts from where the previous row left
    // the stream. From 5, an offset of -6 would land on -1 and is refused with the position still
    // 5; the next row then moves from 5 to 10. Position 10, just past the last byte, is valid,
    // while 11 is not.
    const struct {
        long offset;
        int origin;
        int result;
        long position;
    } cases[] = {
        {10, 0, 0, 10},         {11, 0, 1, 10},
        {-1, 0, 1, 10},         {0, 2, 0, 10},
        {1, 2, 1, 10},          {-10, 2, 0, 0},
        {-11, 2, 1, 0},         {5, 1, 0, 5},
        {-6, 1, 1, 5},          {5, 1, 0, 10},
        {0, 7, 1, 10},          {-10, 1, 0, 0},
        {2147483647L, 1, 1, 0}, {-2147483647L - 1, 2, 1, 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.offset) + " from " + std::to_string(t.origin));
        // The flag is set by hand so that its clearing can be seen in every row.
        s->atEnd = 1;
        g_StreamError = 0;
        EXPECT_EQ(Stream_Seek(s, t.offset, t.origin), t.result);
        EXPECT_EQ(Stream_Tell(s), t.position);
        if (t.result) {
            EXPECT_EQ(g_StreamError, t.origin == 7 ? STREAM_ERR_KIND : STREAM_ERR_SEEK);
        }
        // Refused seeks clear the flag too. For the unknown origin 7 nothing is asserted about it.
        if (t.origin != 7) {
            EXPECT_EQ(s->atEnd, 0); // any seek clears the flag
        }
    }
    Stream_Seek(s, 4, 0);
    // Asking for the size must not move the position, which is checked next.
    EXPECT_EQ(Stream_Size(s), 10);
    EXPECT_EQ(Stream_Tell(s), 4);
    EXPECT_EQ(Stream_Data(s), (unsigned char *)data);
}

TEST(Stream, UnknownKindIsRefused) {
    // This stream lives on the stack and was not made by an open call, so it is never handed to
    // Stream_Close.
    Stream bogus{};
    bogus.kind = 7;
    char buf[8];
    g_StreamError = 0;
    EXPECT_EQ(Stream_Gets(buf, sizeof buf, &bogus), nullptr);
    EXPECT_EQ(g_StreamError, STREAM_ERR_KIND);
    g_StreamError = 0;
    EXPECT_EQ(Stream_Read(buf, 1, 4, &bogus), 0u);
    EXPECT_EQ(g_StreamError, STREAM_ERR_KIND);
    g_StreamError = 0;
    EXPECT_EQ(Stream_Seek(&bogus, 0, 0), 1);
    EXPECT_EQ(g_StreamError, STREAM_ERR_KIND);
    EXPECT_EQ(Stream_Size(&bogus), -1);
    EXPECT_EQ(Stream_Tell(&bogus), -1);
    EXPECT_EQ(Stream_Getc(&bogus), -1);
    // An unknown kind counts as being at its end, so a loop that reads until the end would stop.
    EXPECT_EQ(Stream_Eof(&bogus), 1);
    g_StreamError = 0;
    EXPECT_EQ(Stream_OpenZipMember("x", &bogus), 0);
    EXPECT_EQ(g_StreamError, STREAM_ERR_KIND);
    EXPECT_EQ(Stream_Close(nullptr), -1);
}

TEST(Stream, FileStreamsAndLoadFile) {
    tkt::TempDir dir;
    tkt::WriteFile(dir / "Data/Some File.TXT", "line one\r\nline two\nend");
    // The path differs from the written file in letter case and uses backslashes, yet must find
    // it.
    Stream *s = Stream_OpenFile((dir.path() + "\\data\\some file.txt").c_str(), "rt");
    ASSERT_NE(s, nullptr);
    Closer c{s};
    EXPECT_EQ(s->kind, STREAM_FILE);
    EXPECT_EQ(Stream_Size(s), 22);
    char buf[64];
    ASSERT_NE(Stream_Gets(buf, sizeof buf, s), nullptr);
    EXPECT_STREQ(buf, "line one\r\n"); // the C library reads the whole line
    ASSERT_NE(Stream_Gets(buf, sizeof buf, s), nullptr);
    ASSERT_NE(Stream_Gets(buf, sizeof buf, s), nullptr);
    EXPECT_STREQ(buf, "end");
    g_StreamError = 0;
    EXPECT_EQ(Stream_Gets(buf, sizeof buf, s), nullptr);
    EXPECT_EQ(g_StreamError, STREAM_ERR_END);
    EXPECT_EQ(Stream_Eof(s), 1);
    // Seeking makes the stream readable again after its end was reached. Offset 5 skips "line "
    // and lands on "one".
    EXPECT_EQ(Stream_Seek(s, 5, 0), 0);
    EXPECT_EQ(Stream_Read(buf, 1, 3, s), 3u);
    EXPECT_EQ(std::string(buf, 3), "one");
    // A file stream has no memory block to hand out, unlike the loaded copy below.
    EXPECT_EQ(Stream_Data(s), nullptr);

    g_StreamError = 0;
    EXPECT_EQ(Stream_OpenFile((dir / "missing.txt").c_str(), "rb"), nullptr);
    EXPECT_EQ(g_StreamError, STREAM_ERR_OPEN);

    Stream *m = Stream_LoadFile((dir / "DATA/SOME FILE.txt").c_str());
    ASSERT_NE(m, nullptr);
    Closer cm{m};
    EXPECT_EQ(m->kind, STREAM_MEMORY);
    EXPECT_EQ(m->ownsBuffer, 1);
    EXPECT_EQ(Stream_Size(m), 22);
    EXPECT_EQ(std::string((char *)Stream_Data(m), 22), "line one\r\nline two\nend");
    g_StreamError = 0;
    EXPECT_EQ(Stream_LoadFile((dir / "missing").c_str()), nullptr);
    EXPECT_EQ(g_StreamError, STREAM_ERR_OPEN);
    // A folder opens but cannot be read whole.
    g_StreamError = 0;
    EXPECT_EQ(Stream_LoadFile(dir.path().c_str()), nullptr);
    // Only the presence of an error is required here, not a particular code.
    EXPECT_NE(g_StreamError, 0);
}

TEST(Stream, ZipMembers) {
    tkt::TempDir dir;
    // Every seventh byte is replaced by a changing letter, for example 'h' at index 7 and 'c' at
    // index 28. In a run of equal bytes, shifted data would go unnoticed.
    std::string big(100000, 'q');
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = (char)('a' + i % 26);
    ASSERT_TRUE(tkt::WriteZip(
        dir / "Hero.zip",
        {{"Hero/Hero.def", "[Info]\r\nname = hero\r\n"}, {"Hero/big.bin", big}, {"Hero/empty.txt", ""}}));
    const std::string zip = dir / "hero.ZIP";

    g_StreamError = 0;
    // Member names are matched regardless of case, and a backslash stands for a slash.
    Stream *s = Stream_OpenZip(zip.c_str(), "hero\\HERO.DEF");
    ASSERT_NE(s, nullptr) << g_StreamError;
    EXPECT_EQ(s->kind, STREAM_ZIP);
    EXPECT_EQ(Stream_Size(s), 21);
    char buf[64];
    ASSERT_NE(Stream_Gets(buf, sizeof buf, s), nullptr);
    // A zip member follows the memory stream's rule and ends a line at the carriage return, where
    // a file stream would return "\r\n" together.
    EXPECT_STREQ(buf, "[Info]\r");

    // Switching members.
    EXPECT_EQ(Stream_CloseZipMember(s), 1);
    EXPECT_EQ(s->start, nullptr);
    // Closing a member drops its data but keeps the archive open, so the same stream can open
    // another. These member calls return 1 on success, whereas Stream_Close returns 0.
    EXPECT_EQ(Stream_OpenZipMember("Hero/big.bin", s), 1);
    ASSERT_EQ(Stream_Size(s), (long)big.size());
    EXPECT_EQ(std::string((char *)Stream_Data(s), big.size()), big);
    EXPECT_EQ(Stream_CloseZipMember(s), 1);
    EXPECT_EQ(Stream_OpenZipMember("hero/empty.txt", s), 1);
    EXPECT_EQ(Stream_Size(s), 0);
    EXPECT_EQ(Stream_Getc(s), -1);
    EXPECT_EQ(Stream_CloseZipMember(s), 1);
    g_StreamError = 0;
    EXPECT_EQ(Stream_OpenZipMember("nothing", s), 0);
    EXPECT_EQ(g_StreamError, STREAM_ERR_MEMBER);
    EXPECT_EQ(Stream_OpenZipMember(std::string(300, 'x').c_str(), s), 0);
    EXPECT_EQ(g_StreamError, STREAM_ERR_MEMBER);
    // The stream is closed here by hand because the descriptor count taken next must not include
    // its archive.
    EXPECT_EQ(Stream_Close(s), 0);

    // A missing member leaves nothing open.
    int fds = tkt::OpenFdCount();
    g_StreamError = 0;
    EXPECT_EQ(Stream_OpenZip(zip.c_str(), "Hero/missing.def"), nullptr);
    EXPECT_EQ(g_StreamError, STREAM_ERR_MEMBER);
    EXPECT_EQ(tkt::OpenFdCount(), fds);

    g_StreamError = 0;
    EXPECT_EQ(Stream_OpenZip((dir / "none.zip").c_str(), "x"), nullptr);
    EXPECT_EQ(g_StreamError, STREAM_ERR_OPEN);
    tkt::WriteFile(dir / "notzip.zip", "this is not an archive");
    g_StreamError = 0;
    EXPECT_EQ(Stream_OpenZip((dir / "notzip.zip").c_str(), "x"), nullptr);
    EXPECT_EQ(g_StreamError, STREAM_ERR_OPEN);
    EXPECT_EQ(tkt::OpenFdCount(), fds);
}

TEST(Stream, CorruptZipMemberIsUnreadable) {
    tkt::TempDir dir;
    // The numbers run through all 1000 remainders before repeating, so the text does not shrink to
    // a handful of bytes and the damage below has data to hit.
    std::string payload;
    for (int i = 0; i < 5000; ++i)
        payload += "state " + std::to_string(i * 7919 % 1000) + "\n";
    ASSERT_TRUE(tkt::WriteZip(dir / "c.zip", {{"a.txt", payload}}));
    // The name "a.txt" takes 5 bytes, so the member's data starts at offset 35 and changes from 60
    // onwards leave its header whole. The archive therefore still opens, and the failure is
    // reported for the member.
    std::string bytes = tkt::ReadFile(dir / "c.zip");
    // Flip bytes inside the compressed data (after the 30-byte local header and the name).
    for (size_t i = 60; i < 200 && i < bytes.size(); i += 3)
        bytes[i] = (char)(bytes[i] ^ 0x5A);
    tkt::WriteFile(dir / "c.zip", bytes);
    int fds = tkt::OpenFdCount();
    g_StreamError = 0;
    EXPECT_EQ(Stream_OpenZip((dir / "c.zip").c_str(), "a.txt"), nullptr);
    EXPECT_EQ(g_StreamError, STREAM_ERR_MEMBER);
    EXPECT_EQ(tkt::OpenFdCount(), fds);
}

TEST(Stream, OwnedBlocksAreFreedByTheStream) {
    char fixed[4] = {1, 2, 3, 4};
    Stream *s = Stream_OpenMemory(fixed, 4);
    Stream_FreeBuffer(s); // not owned: nothing happens
    EXPECT_EQ(Stream_Data(s), (unsigned char *)fixed);
    Stream_Close(s);

    unsigned char *block = (unsigned char *)malloc(8);
    memset(block, 7, 8);
    Stream *o = Stream_OpenMemory(block, 8);
    o->ownsBuffer = 1; // handed over: the leak checker would report it otherwise
    // Freeing also clears the pointer, the size and the ownership flag, so the later close has no
    // block left to free a second time.
    Stream_FreeBuffer(o);
    EXPECT_EQ(Stream_Data(o), nullptr);
    EXPECT_EQ(o->ownsBuffer, 0);
    EXPECT_EQ(Stream_Size(o), 0);
    Stream_Close(o);

    unsigned char *block2 = (unsigned char *)malloc(8);
    Stream *p = Stream_OpenMemory(block2, 8);
    p->ownsBuffer = 1;
    // Closing alone is enough to release an owned block, without calling Stream_FreeBuffer first.
    EXPECT_EQ(Stream_Close(p), 0);
    EXPECT_EQ(Stream_OpenMemory(nullptr, 5), nullptr);
}
