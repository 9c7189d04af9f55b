// The SDL adapter of the engine's streams: over memory, over a file, refused for zip members.
#include "engine/audio/streamrw.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/support/stream.h"
#include "engine/support/stream_zip.h"
#include "tests/common/files.h"
#include "tests/common/zip_writer.h"

namespace {
// Closes the stream on each way out of a test, including the early return of a failed ASSERT.
struct Closer {
    Stream *s;
    ~Closer() { Stream_Close(s); }
};
} // namespace

TEST(Stream, SdlAdapterOverMemory) {
    char data[] = "0123456789";
    Stream *s = Stream_OpenMemory(data, 10);
    Closer c{s};
    // The adapter takes the stream's position as its zero: starting at 3 of 10 bytes, its offset 0
    // is the '3' and its end is 7.
    Stream_Seek(s, 3, 0);
    SDL_RWops *rw = Stream_ToRWops(s);
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(rw->type, 0x54524b31u);
    char buf[8] = {0};
    EXPECT_EQ(SDL_RWread(rw, buf, 1, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "34");
    EXPECT_EQ(SDL_RWtell(rw), 2); // relative to where the adapter started
    EXPECT_EQ(SDL_RWseek(rw, 0, RW_SEEK_SET), 0);
    EXPECT_EQ(SDL_RWread(rw, buf, 1, 1), 1);
    EXPECT_EQ(buf[0], '3');
    // One byte has been read since the rewind, so this would land at 1 - 5 = -4, before the
    // adapter's start.
    EXPECT_EQ(SDL_RWseek(rw, -5, RW_SEEK_CUR), -1);
    EXPECT_EQ(SDL_RWseek(rw, -1, RW_SEEK_SET), -1);
    // Seeking from the end is refused over memory, while over a file it works.
    EXPECT_EQ(SDL_RWseek(rw, 0, RW_SEEK_END), -1);
    EXPECT_EQ(SDL_RWseek(rw, 8, RW_SEEK_SET), -1); // beyond the data
    EXPECT_EQ(SDL_RWseek(rw, 7, RW_SEEK_SET), 7);
    EXPECT_EQ(SDL_RWread(rw, buf, 2, 2), 0);
    EXPECT_EQ(SDL_RWwrite(rw, "x", 1, 1), -1);
    EXPECT_EQ(SDL_RWclose(rw), 0);
    // The adapter moves the stream itself: its offset 7 is 3 + 7 = 10 here.
    EXPECT_EQ(Stream_Tell(s), 10); // the stream stays open

    Stream_Seek(s, 8, 0);
    SDL_RWops *direct = Stream_ToRWopsDirect(s);
    ASSERT_NE(direct, nullptr);
    // Only '8' and '9' remain, so a request for 8 bytes comes back short with 2.
    EXPECT_EQ(SDL_RWread(direct, buf, 1, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    // Unlike the first adapter, the direct one over memory keeps its own position.
    EXPECT_EQ(Stream_Tell(s), 8);
    SDL_FreeRW(direct);
}

TEST(Stream, SdlAdapterOverFile) {
    tkt::TempDir dir;
    tkt::WriteFile(dir / "f.bin", "abcdef");
    Stream *s = Stream_OpenFile((dir / "f.bin").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    Closer c{s};
    SDL_RWops *rw = Stream_ToRWops(s);
    ASSERT_NE(rw, nullptr);
    char buf[8];
    // Six bytes less 2 gives offset 4, the 'e'.
    EXPECT_EQ(SDL_RWseek(rw, -2, RW_SEEK_END), 4);
    EXPECT_EQ(SDL_RWread(rw, buf, 1, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    SDL_RWclose(rw);
    SDL_RWops *direct = Stream_ToRWopsDirect(s);
    ASSERT_NE(direct, nullptr);
    SDL_RWseek(direct, 0, RW_SEEK_SET);
    EXPECT_EQ(SDL_RWread(direct, buf, 1, 3), 3);
    SDL_RWclose(direct); // no auto-close: the stream's file stays usable
    // Over a file the position is shared, so the stream goes on after the three bytes read through
    // the adapter.
    EXPECT_EQ(Stream_Read(buf, 1, 3, s), 3u);
    EXPECT_EQ(std::string(buf, 3), "def");
}

TEST(Stream, SdlAdapterRefusesZipMembers) {
    ASSERT_TRUE(tkt::WriteZip("a.zip", {{"a.txt", "abc"}}));
    Stream *s = Stream_OpenZip("a.zip", "a.txt");
    ASSERT_NE(s, nullptr);
    Closer c{s};
    // Both calls report refusal by null, and the stream still has to be closed by its owner.
    EXPECT_EQ(Stream_ToRWops(s), nullptr);
    EXPECT_EQ(Stream_ToRWopsDirect(s), nullptr);
}
