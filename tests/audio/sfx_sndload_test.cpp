// WAV parsing, WAV to mixer chunk conversion and sound archive loading.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/util.h"
#include "tests/common/sound_fixtures.h"
#include "tests/common/tones.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

using namespace sfxtest;

namespace {

// The loaders need an open mixer (chunks are made for its format).
class SndLoad : public ::testing::Test {
  protected:
    // Opens the mixer on SDL's dummy driver, so the tests run on a machine without a sound card.
    // The format asserted here is what the arithmetic below rests on: 16-bit stereo makes 4 bytes
    // a frame, so alen / 4 is a count of frames and 22050 Hz input doubles in length.
    void SetUp() override {
        // SDL reads this variable when its audio starts, so it has to be set before Sound_Init.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(Sound_Init(8, 44100, SOUND_RESAMPLE_LIBRESAMPLE, 0, 11, 2, 16), 1);
        ASSERT_EQ(g_SoundMixer.format.format, SAMPLEFMT_S16);
        ASSERT_EQ(g_SoundMixer.format.channels, 2);
        ASSERT_EQ(g_SoundMixer.format.rate, 44100);
    }
    // googletest runs this even after a failed assertion in SetUp or in the test body, so the
    // mixer is shut down on those paths too.
    void TearDown() override {
        Sound_Shutdown();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

// Holds its own copy of the bytes, so a temporary can be passed in. data is declared before s
// because members are initialised in that order and the stream is opened over data's buffer; the
// destructor body closes the stream while data is still alive. Tests may read through s but leave
// closing it to this object.
struct MemStream {
    explicit MemStream(const Bytes &b) : data(b), s(Stream_OpenMemory(data.data(), (long)data.size())) {}
    ~MemStream() { Stream_Close(s); }
    Bytes data;
    Stream *s;
};

// Gives null for a key the set does not hold and also for an entry without a chunk, so a null
// result does not tell the two apart.
Mix_Chunk *Lookup(SoundSet *set, int group, int number) {
    SoundEntry *e = static_cast<SoundEntry *>(SlotArray_Find(set->sounds, group, number));
    return e ? e->chunk : nullptr;
}

// ---------------------------------------------------------------------------
// WAV parsing

TEST(WavParse, StatusOfEveryKindOfFile) {
    // One byte is one frame in this format, so the five bytes of data5 give the 5 frames expected
    // below. Their odd number also makes the chunk need a pad byte.
    const Bytes fmt8 = Chunk("fmt ", FmtBody(22050, 8, 1));
    const Bytes data5 = Chunk("data", Bytes{1, 2, 3, 4, 5});
    Bytes noWave = MakeWav(22050, 8, 1, Bytes(4, 128));
    // Offset 8 is the form type, after "RIFF" and the 4-byte size. The rest of the file stays a
    // valid WAV, so only this field can cause the refusal.
    memcpy(&noWave[8], "WAVX", 4);
    const Bytes riffOnly = Riff({}); // "RIFF", 4, "WAVE" and no chunk
    Bytes dataPastEnd = MakeWav(22050, 8, 1, Bytes(100, 128));
    // The data chunk's size field is the 4 bytes just before its 100 sample bytes, which end the
    // file. Writing 101 there asks for exactly one byte more than the file holds, the smallest
    // overrun.
    PatchU32(&dataPastEnd, dataPastEnd.size() - 100 - 4, 101);
    Bytes cutInFmt = MakeWav(22050, 16, 2, Bytes(8, 0));
    // Keeps the 12-byte RIFF header, the 8-byte chunk header and 10 of the 16 bytes that the fmt
    // chunk announces.
    cutInFmt.resize(12 + 8 + 10);
    Bytes shortFmt;
    {
        // Unlike cutInFmt, this file is complete: the body is shortened before Chunk wraps it, so
        // the chunk truly announces 14 bytes and is refused for being too short, not for running
        // past the end.
        Bytes f = FmtBody(22050, 8, 1);
        f.resize(14);
        shortFmt = Riff({Chunk("fmt ", f), Chunk("data", Bytes(4, 128))});
    }
    Bytes misaligned = MakeWav(22050, 16, 2, Bytes(40, 0));
    // Block alignment is a 16-bit field 12 bytes into the fmt body. Changing its low byte is
    // enough, since the high byte of 4 is already zero.
    misaligned[12 + 8 + 12] = 3; // block alignment 3 where 2 channels of 16 bits take 4
    // frames is compared only where status is 0; refused files carry 0 there as a filler.
    struct Case {
        const char *what;
        Bytes file;
        int status;
        long frames;
        const char *reason; // what the reports say of a refused file
    };
    // Frames are data bytes divided by channels times bytes per sample: 40 bytes of 16-bit stereo
    // are 40 / 4 = 10. The rates 999 and 1000, 384000 and 384001 stand on either side of the two
    // limits, and 4294967295 shows that the rate is treated as unsigned, since a signed reading
    // would report -1. Padded odd chunks ahead of fmt or data check that the walk steps over the
    // pad byte; without that the next chunk's name would be read one byte early.
    const Case cases[] = {
        {"plain 8-bit mono", MakeWav(22050, 8, 1, Bytes(10, 128)), 0, 10, "OK"},
        {"16-bit stereo", MakeWav(44100, 16, 2, Bytes(40, 0)), 0, 10, "OK"},
        {"LIST before fmt and an odd-sized chunk, padded",
         Riff({Chunk("LIST", Bytes(7, 'x')), fmt8, Chunk("junk", Bytes(3, 1)), data5}), 0, 5, "OK"},
        {"odd data with its pad byte, then another chunk", Riff({fmt8, data5, Chunk("cue ", Bytes(4, 0))}), 0,
         5, "OK"},
        {"fmt with an 18-byte body", Riff({Chunk("fmt ", FmtBody(8000, 8, 1, 1, 0)), data5}), 0, 5, "OK"},
        {"fmt with a 40-byte body", Riff({Chunk("fmt ", FmtBody(8000, 8, 1, 1, 22)), data5}), 0, 5, "OK"},
        {"data before fmt", Riff({data5, fmt8}), 2, 0,
         "Corrupted or unrecognized WAV file (its data chunk comes before its format chunk)"},
        {"no data chunk", Riff({fmt8}), 2, 0, "Corrupted or unrecognized WAV file (no data chunk)"},
        {"24-bit", MakeWav(22050, 24, 1, Bytes(9, 0)), 4, 0,
         "Unsupported sample size (only 8-bit or 16-bit supported) (24 bits)"},
        {"6 channels", MakeWav(22050, 16, 6, Bytes(24, 0)), 3, 0,
         "Unsupported number of channels (only mono or stereo supported) (6 channels)"},
        {"float format tag", Riff({Chunk("fmt ", FmtBody(22050, 32, 1, 3)), data5}), 1, 0,
         "Unsupported sample format (only PCM supported) (format tag 3)"},
        {"rate 0", MakeWav(0, 8, 1, Bytes(10, 128)), 7, 0,
         "Unsupported sample rate (0 Hz; sounds of 1000 to 384000 Hz are played)"},
        {"rate 1", MakeWav(1, 8, 1, Bytes(10, 128)), 7, 0,
         "Unsupported sample rate (1 Hz; sounds of 1000 to 384000 Hz are played)"},
        {"rate 999", MakeWav(999, 8, 1, Bytes(10, 128)), 7, 0,
         "Unsupported sample rate (999 Hz; sounds of 1000 to 384000 Hz are played)"},
        {"rate 1000", MakeWav(1000, 8, 1, Bytes(10, 128)), 0, 10, "OK"},
        {"rate 384000", MakeWav(384000, 8, 1, Bytes(10, 128)), 0, 10, "OK"},
        {"rate 384001", MakeWav(384001, 8, 1, Bytes(10, 128)), 7, 0,
         "Unsupported sample rate (384001 Hz; sounds of 1000 to 384000 Hz are played)"},
        {"rate 4294967295", MakeWav(0xFFFFFFFFu, 8, 1, Bytes(10, 128)), 7, 0,
         "Unsupported sample rate (4294967295 Hz; sounds of 1000 to 384000 Hz are played)"},
        {"data size past the end of the file", dataPastEnd, 2, 0,
         "Corrupted or unrecognized WAV file (its data chunk says 101 bytes; the file holds 100 after its "
         "start)"},
        {"file ends inside fmt", cutInFmt, 2, 0,
         "Corrupted or unrecognized WAV file (its format chunk runs past the end of the file)"},
        {"fmt shorter than 16 bytes", shortFmt, 2, 0,
         "Corrupted or unrecognized WAV file (its format chunk holds 14 bytes, fewer than 16)"},
        {"not RIFF/WAVE", noWave, 1, 0,
         "Unsupported sample format (only PCM supported) (not a RIFF/WAVE file)"},
        {"shorter than 12 bytes", Bytes{'R', 'I', 'F', 'F', 0, 0}, 1, 0,
         "Unsupported sample format (only PCM supported) (not a RIFF/WAVE file)"},
        {"RIFF header alone", riffOnly, 2, 0,
         "Corrupted or unrecognized WAV file (nothing follows its RIFF/WAVE header)"},
        {"block alignment other than the channels and sample size make", misaligned, 2, 0,
         "Corrupted or unrecognized WAV file (its block alignment is 3 bytes; 2 channels of 16 bits take 4)"},
        {"no channels", MakeWav(22050, 16, 0, Bytes(8, 0)), 3, 0,
         "Unsupported number of channels (only mono or stereo supported) (0 channels)"},
        {"256 channels", MakeWav(22050, 8, 256, Bytes(512, 0)), 3, 0,
         "Unsupported number of channels (only mono or stereo supported) (256 channels)"},
        {"WAVE_FORMAT_EXTENSIBLE", ToneWavExtensible(96000, 16, 2, 0.01, 440), 1, 0,
         "Unsupported sample format (only PCM supported) (format tag 0xFFFE, WAVE_FORMAT_EXTENSIBLE: save "
         "it as plain PCM, format tag 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemStream m(c.file);
        WavInfo info;
        memset(&info, 0, sizeof info);
        // The streamed text is evaluated only when the assertion fails, so in a passing run the
        // file is parsed once here.
        ASSERT_EQ(Wav_Parse(m.s, &info), c.status) << Wav_StatusText(Wav_Parse(m.s, &info));
        // the reason every program gives, read from the stream as from the bytes
        EXPECT_EQ(Wav_RefusalText(m.s), c.reason);
        // The same verdict is asked for again from plain bytes. No seek stands between Wav_Parse
        // and Wav_RefusalText above, so the two must also work one after the other on the same
        // stream.
        WavCheck check;
        char why[256];
        Wav_CheckMemory(c.file.data(), c.file.size(), &check);
        EXPECT_STREQ(Wav_CheckReason(&check, why, sizeof why), c.reason);
        if (c.status == 0) {
            EXPECT_EQ(info.frames, c.frames);
            EXPECT_EQ(info.formatTag, 1);
            // The data offset points at the first sample.
            ASSERT_GE(info.dataOffset, 12);
            // The samples must lie wholly inside the file, so a reader that trusts dataOffset and
            // dataSize cannot run past its end. Equality is allowed, as data may be the last
            // chunk.
            ASSERT_LE(info.dataOffset + info.dataSize, (long)c.file.size());
        }
    }
}

// Statuses 0 to 8 have texts of their own. The values 9 and -1 lie just outside that range on both
// sides and must fall to the catch-all text, not index past a table.
TEST(WavParse, StatusTexts) {
    EXPECT_STREQ(Wav_StatusText(0), "OK");
    EXPECT_STREQ(Wav_StatusText(4), "Unsupported sample size (only 8-bit or 16-bit supported)");
    EXPECT_STREQ(Wav_StatusText(7), "Unsupported sample rate");
    EXPECT_STREQ(Wav_StatusText(8), "Unknown error");
    EXPECT_STREQ(Wav_StatusText(9), "Unrecognized wave status code (library's fault)");
    EXPECT_STREQ(Wav_StatusText(-1), "Unrecognized wave status code (library's fault)");
}

TEST(WavParse, ReaderGivesWholeFramesUpToTheEnd) {
    // Ten 16-bit samples in two channels are 20 bytes, or 5 frames of 4 bytes. Every sample has
    // its own value, so a read that starts at the wrong place shows up.
    Bytes samples = S16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); // 5 stereo frames
    Bytes file =
        Riff({Chunk("LIST", Bytes(3, 'z')), Chunk("fmt ", FmtBody(22050, 16, 2)), Chunk("data", samples)});
    MemStream m(file);
    WavInfo info;
    ASSERT_EQ(Wav_Parse(m.s, &info), 0);
    EXPECT_EQ(info.format, SAMPLEFMT_S16);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.rate, 22050);
    int st = -1;
    WavReader *r = WavReader_Open(&info, m.s, &st);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(st, 0);
    // Room for 10 stereo frames, the largest read asked for below.
    int16_t buf[20] = {0};
    // The count is in frames, not samples or bytes: 3 frames fill buf[0] to buf[5].
    EXPECT_EQ(WavReader_Read(r, buf, 3), 3);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[5], 6);
    // Only 2 of the 10 frames asked for are left, so the read comes back short with samples 7 to
    // 10 at the start of the buffer. The next read gives 0, which is how the end shows.
    EXPECT_EQ(WavReader_Read(r, buf, 10), 2);
    EXPECT_EQ(buf[0], 7);
    EXPECT_EQ(buf[3], 10);
    EXPECT_EQ(WavReader_Read(r, buf, 10), 0);
    // Freeing the reader leaves the stream to its owner: m.s is used again below and closed by
    // MemStream.
    WavReader_Free(r);
    // The stream still holds PCM; only the parsed description is changed. WavReader_Open must
    // therefore judge by info, and it gives status 8 along with the null.
    info.formatTag = 3;
    EXPECT_EQ(WavReader_Open(&info, m.s, &st), nullptr);
    EXPECT_EQ(st, 8);
}

// ---------------------------------------------------------------------------
// WAV to mixer chunk

TEST_F(SndLoad, MonoEightBitAt22050BecomesTwiceAsManyStereoFrames) {
    const int frames = 5000;
    Bytes file = MakeWav(22050, 8, 1, SineU8(frames, 22050, 300));
    MemStream m(file);
    // Sets the position to a place that is not the start of the WAV. The load still succeeds and
    // the position is 3 again afterwards, so the loader reads from the stream's beginning and
    // restores where the caller was. Snd_Load differs: it takes the current position as the
    // archive's start.
    Stream_Seek(m.s, 3, 0);
    int st = -1;
    Mix_Chunk *c = Sound_LoadWavResampled(m.s, &st);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(Stream_Tell(m.s), 3);
    // Mix_FreeChunk releases abuf only when allocated is 1, so a chunk from this loader has to go
    // to Sound_FreeChunk instead.
    EXPECT_EQ(c->allocated, 0); // the set owns the samples
    const long outFrames = (long)c->alen / 4;
    // 22050 Hz to 44100 Hz doubles the length: 5000 frames become about 10000. The result may be
    // up to 4 frames over, 10004, or 64 under, 9936, which leaves the resampler some room at the
    // ends.
    const long estimate = 2 * frames + 4;
    EXPECT_LE(outFrames, estimate);
    EXPECT_GE(outFrames, 2 * frames - 64);
    const int16_t *s = reinterpret_cast<const int16_t *>(c->abuf);
    // Silence would pass the left-equals-right check, so samples are counted as well. A sine is
    // zero only around its crossings, so far more than half of the roughly 10000 frames must be
    // nonzero.
    int nonzero = 0;
    for (long i = 0; i < outFrames; i++) {
        ASSERT_EQ(s[2 * i], s[2 * i + 1]) << "frame " << i;
        if (s[2 * i]) nonzero++;
    }
    EXPECT_GT(nonzero, frames);
    Sound_FreeChunk(c);
}

// Each failure must give both a null chunk and the status of its cause. st starts at -1, which no
// case expects, so a loader that forgets to write it is caught.
TEST_F(SndLoad, ConversionFailuresGiveTheirStatus) {
    struct Case {
        const char *what;
        Bytes file;
        int status;
    };
    const Case cases[] = {
        {"rate 0", MakeWav(0, 8, 1, Bytes(1000, 128)), 7},
        {"rate 1 (would overflow the converted size)", MakeWav(1, 16, 2, Bytes(4000, 0)), 7},
        {"24-bit", MakeWav(22050, 24, 1, Bytes(9, 0)), 4},
        {"garbage", Bytes(64, 0x55), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemStream m(c.file);
        int st = -1;
        EXPECT_EQ(Sound_LoadWavResampled(m.s, &st), nullptr);
        EXPECT_EQ(st, c.status);
    }
    // An empty data chunk gives an empty chunk.
    MemStream e(MakeWav(22050, 8, 1, Bytes()));
    int st = -1;
    Mix_Chunk *c = Sound_LoadWavResampled(e.s, &st);
    // No samples is a valid sound, not an error: the chunk is non-null with status 0 and length 0,
    // and the caller still has to free it.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(c->alen, 0u);
    Sound_FreeChunk(c);
}

TEST_F(SndLoad, MixerMethodLoadsThroughSdlMixer) {
    // Sound_LoadWav chooses its converter by this global, so it is set before the call and put
    // back at the end. The conversion tests above call Sound_LoadWavResampled directly and do not
    // depend on it.
    g_SoundMixer.resampleMethod = SOUND_RESAMPLE_MIXER;
    // Same format as the mixer: the mixer's loader copies the samples.
    Bytes samples = S16({100, -100, 200, -200, 300, -300});
    MemStream m(
        Riff({Chunk("LIST", Bytes(3, 'a')), Chunk("fmt ", FmtBody(44100, 16, 2)), Chunk("data", samples)}));
    int st = -1;
    Mix_Chunk *c = Sound_LoadWav(m.s, &st);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(st, 0);
    // Three stereo frames of 16 bits are 12 bytes. With rate, width and channels equal to the
    // mixer's, nothing is converted and the bytes must match exactly. The odd LIST chunk in front
    // checks that its pad byte is not taken for sound.
    ASSERT_EQ(c->alen, samples.size());
    EXPECT_EQ(memcmp(c->abuf, samples.data(), samples.size()), 0);
    EXPECT_EQ(Stream_Tell(m.s), 0);
    Sound_FreeChunk(c);
    // what the kit's check refuses never reaches SDL: the status is the check's
    MemStream bad(Bytes(40, 0x11));
    EXPECT_EQ(Sound_LoadWav(bad.s, &st), nullptr);
    EXPECT_EQ(st, WAV_BAD_FORMAT);
    g_SoundMixer.resampleMethod = SOUND_RESAMPLE_LIBRESAMPLE;
}

// A tone of every rate, 8 or 16 bits, mono or stereo, loaded by either method, keeps its length and
// its pitch in the mixer's 44100 Hz: SDL converts a rate only by doublings and halvings, the rest
// (48000 Hz among them) the loader converts itself. Where SDL converts exactly, the sound is what
// the mixer's own loader makes of it.
TEST_F(SndLoad, EveryRateKeepsItsLengthAndPitchWithEitherMethod) {
    struct Case {
        uint32_t rate;
        int bits, channels;
    };
    // Holds rates that reach 44100 by doubling or halving (11025, 22050, 88200, 176400), others
    // that do not (48000, 32000, 50000), one very close to it (44150), and both ends of the
    // accepted range, 1000 and 384000.
    const Case cases[] = {{4000, 8, 1},   {8000, 16, 2},  {11025, 8, 2},  {16000, 16, 1},  {22050, 16, 2},
                          {32000, 8, 1},  {44100, 8, 2},  {48000, 16, 2}, {48000, 8, 1},   {50000, 16, 1},
                          {64000, 16, 2}, {88200, 8, 2},  {96000, 16, 1}, {96000, 16, 2},  {192000, 16, 2},
                          {44150, 16, 1}, {176400, 8, 1}, {1000, 16, 1},  {384000, 16, 1}, {22000, 8, 2}};
    // A quarter of a second is 11025 frames at 44100 Hz, and the 1 percent allowed below is about
    // 110 of them.
    const double seconds = 0.25, hz = 440;
    for (int method : {SOUND_RESAMPLE_LIBRESAMPLE, SOUND_RESAMPLE_MIXER}) {
        g_SoundMixer.resampleMethod = method;
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (method == SOUND_RESAMPLE_MIXER ? "SDL " : "libresample ") << c.rate << " Hz, "
                         << c.bits << " bits, " << c.channels << " channels");
            // A rate of 1000 Hz can carry nothing above 500 Hz, so a lower tone keeps well clear
            // of that limit. In stereo the right channel has another pitch, so swapped or mixed
            // channels are noticed; a mono sound must give the same pitch on both sides.
            const double left = c.rate < 2000 ? 110 : hz, right = c.channels == 2 ? left * kRightPitch : left;
            const Bytes wav = ToneWav(c.rate, c.bits, c.channels, seconds, left);
            MemStream m(wav);
            int st = -1;
            Mix_Chunk *chunk = Sound_LoadWav(m.s, &st);
            ASSERT_NE(chunk, nullptr) << Wav_StatusText(st);
            const int16_t *p = reinterpret_cast<const int16_t *>(chunk->abuf);
            // alen counts bytes, so half of it is the number of 16-bit samples. They are
            // interleaved left and right, and half of those again is the number of frames.
            const std::vector<int16_t> v(p, p + chunk->alen / 2);
            const long frames = (long)v.size() / 2;
            EXPECT_NEAR(frames, seconds * 44100, 0.01 * seconds * 44100);
            // Pitch is measured over the middle 80 percent, because a resampling filter has no
            // full input at either end of the sound.
            const long from = frames / 10, to = frames - frames / 10;
            // The margin is 0.3 percent, 1.32 Hz at 440. A 48000 Hz sound played without
            // conversion would come out at 440 * 44100 / 48000, about 404 Hz, and fail clearly.
            EXPECT_NEAR(Frequency(v, 2, 0, from, to, 44100), left, left * 0.003);
            EXPECT_NEAR(Frequency(v, 2, 1, from, to, 44100), right, right * 0.003);
            // The condition below asks whether the two rates differ by a whole power of two. For
            // 11025, 44100 / 11025 is 4 and 4 & 3 is 0, so it holds; 44100 itself gives 1 & 0,
            // also 0. For 48000 the remainder is 3900, so the comparison is skipped.
            const uint32_t hi = std::max<uint32_t>(c.rate, 44100), lo = std::min<uint32_t>(c.rate, 44100);
            if (method == SOUND_RESAMPLE_MIXER && hi % lo == 0 && ((hi / lo) & (hi / lo - 1)) == 0) {
                // what SDL_mixer's own loader makes of it, byte for byte
                Bytes again = wav;
                SDL_RWops *rw = SDL_RWFromMem(again.data(), (int)again.size());
                // The 1 makes SDL_mixer close rw itself, also when loading fails.
                Mix_Chunk *own = Mix_LoadWAV_RW(rw, 1);
                ASSERT_NE(own, nullptr);
                ASSERT_EQ(own->alen, chunk->alen);
                EXPECT_EQ(memcmp(own->abuf, chunk->abuf, own->alen), 0);
                // This chunk came from SDL_mixer and goes back to it, while the loader's own chunk
                // goes to Sound_FreeChunk.
                Mix_FreeChunk(own);
            }
            Sound_FreeChunk(chunk);
        }
    }
    g_SoundMixer.resampleMethod = SOUND_RESAMPLE_LIBRESAMPLE;
}

// Reports of the loader, as the start-up's hook hears them.
std::vector<std::string> &Reports() {
    static std::vector<std::string> lines;
    return lines;
}
// Builds lines such as "5 x.snd: sound 3,0 left out: ...". A null name, as given for a stream
// loaded without one, is written as "(none)". The texts are copied into strings and so remain
// valid after the set is freed.
void RecordReport(int level, const char *name, const char *text) {
    Reports().push_back(std::to_string(level) + " " + (name ? name : "(none)") + ": " + text);
}

// A sound the loader refuses is named with its group, its number and why, in the archive named; the
// sounds it takes load as ever. Both methods refuse the same sounds for the same reasons (the kit's
// one check of a WAV file stands before either): a WAVE_FORMAT_EXTENSIBLE file (ffmpeg writes one
// above 48000 Hz), other sample sizes, channel counts and rates, among them those that made SDL's
// conversion divide by zero (0 Hz) or recurse without end (0 and 256 channels). An archive of many
// such sounds names the first 16.
TEST_F(SndLoad, ASoundLeftOutIsReportedWithItsGroupNumberAndReason) {
    // The hook stays installed until the nullptr at the end of the test, so every load in between
    // reports here.
    Snd_SetReportHook(RecordReport);
    const Bytes good = ToneWav(22050, 16, 1, 0.05, 440);
    // Only sound 1,0 can be loaded. The others each break one rule, and their reports are expected
    // in the same order as the sounds stand in the archive.
    const std::vector<SndSound> sounds = {
        {1, 0, good},
        {2, 7, ToneWavExtensible(96000, 16, 1, 0.05, 440)},
        {3, 0, MakeWav(22050, 24, 1, Bytes(30, 0))},
        {4, 0, MakeWav(22050, 16, 6, Bytes(24, 0))},
        {5, -1, MakeWav(999, 8, 1, Bytes(10, 128))},
        {6, 0, Riff({Chunk("fmt ", FmtBody(22050, 32, 1, 3)), Chunk("data", Bytes(8, 0))})},
        {7, 0, Bytes(30, 'x')},
        {8, 0, MakeWav(0, 16, 1, Bytes(2000, 0))},
        {8, 1, MakeWav(22050, 16, 0, Bytes(2000, 0))},
        {8, 2, MakeWav(22050, 8, 256, Bytes(2048, 0))},
    };
    const std::string tag = "Unsupported sample format (only PCM supported)";
    const std::vector<std::string> reports = {
        "5 x.snd: sound 2,7 left out: " + tag +
            " (format tag 0xFFFE, WAVE_FORMAT_EXTENSIBLE: save it as plain PCM, format tag 1)",
        "5 x.snd: sound 3,0 left out: Unsupported sample size (only 8-bit or 16-bit supported) (24 bits)",
        "5 x.snd: sound 4,0 left out: Unsupported number of channels (only mono or stereo supported) (6 "
        "channels)",
        "5 x.snd: sound 5,-1 left out: Unsupported sample rate (999 Hz; sounds of 1000 to 384000 Hz are "
        "played)",
        "5 x.snd: sound 6,0 left out: " + tag + " (format tag 3)",
        "5 x.snd: sound 7,0 left out: " + tag + " (not a RIFF/WAVE file)",
        "5 x.snd: sound 8,0 left out: Unsupported sample rate (0 Hz; sounds of 1000 to 384000 Hz are played)",
        "5 x.snd: sound 8,1 left out: Unsupported number of channels (only mono or stereo supported) (0 "
        "channels)",
        "5 x.snd: sound 8,2 left out: Unsupported number of channels (only mono or stereo supported) (256 "
        "channels)"};
    struct Case {
        int method;
        std::vector<std::string> reports;
    };
    // Both methods share one list of expected reports, so a refusal or wording that depended on
    // the converter would fail here.
    const Case cases[] = {{SOUND_RESAMPLE_LIBRESAMPLE, reports}, {SOUND_RESAMPLE_MIXER, reports}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        g_SoundMixer.resampleMethod = c.method;
        Reports().clear();
        MemStream m(MakeSnd(sounds));
        int st = -1;
        SoundSet *set = Snd_LoadNamed(m.s, "x.snd", &st);
        ASSERT_NE(set, nullptr);
        // Some sounds refused is a state between success and failure: the set is returned and
        // usable, and only the status tells that it is incomplete.
        EXPECT_EQ(st, SND_SOME_SOUNDS_FAILED);
        EXPECT_NE(Lookup(set, 1, 0), nullptr);
        SoundSet_Free(set);
        EXPECT_EQ(Reports(), c.reports);
    }
    g_SoundMixer.resampleMethod = SOUND_RESAMPLE_LIBRESAMPLE;

    // a stream without a name, and an archive of twenty refused sounds: each is named
    Reports().clear();
    // Twenty sounds, keyed 0,0 to 19,0, each with a single 24-bit frame. Every one must give a
    // line of its own, in archive order.
    std::vector<SndSound> many;
    for (int i = 0; i < 20; i++)
        many.push_back({i, 0, MakeWav(22050, 24, 1, Bytes(3, 0))});
    MemStream m(MakeSnd(many));
    int st = -1;
    SoundSet *set = Snd_Load(m.s, &st);
    ASSERT_NE(set, nullptr);
    SoundSet_Free(set);
    ASSERT_EQ(Reports().size(), 20u);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(Reports()[size_t(i)], "5 (none): sound " + std::to_string(i) +
                                            ",0 left out: Unsupported sample size (only 8-bit or 16-bit "
                                            "supported) (24 bits)");

    // a WAV file of its own is named by its path
    Reports().clear();
    ASSERT_TRUE(WriteFile("wide.wav", ToneWavExtensible(88200, 16, 2, 0.05, 440)));
    set = Sound_LoadFile("wide.wav");
    // A lone WAV that is refused gives an empty set, not null, so the report is what tells the
    // user why nothing plays. It says "the sound" without a key, since there is no archive to look
    // in.
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->sounds->usedCount, 0);
    SoundSet_Free(set);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0],
              "5 wide.wav: the sound left out: " + tag +
                  " (format tag 0xFFFE, WAVE_FORMAT_EXTENSIBLE: save it as plain PCM, format tag 1)");
    // Puts the loader back to having no hook, so later tests do not add to Reports().
    Snd_SetReportHook(nullptr);
}

// ---------------------------------------------------------------------------
// Sound archives

std::vector<SndSound> TenSounds() {
    // Gives unique keys over shared groups: i / 3 yields groups 0,0,0,1,1,1,2,2,2,3 and i * 7 - 5
    // yields numbers -5, 2, 9 up to 58. Sound 4, for example, is 1,23. Lengths grow from 100 to
    // 190 frames, so sounds stored under the wrong key can be told apart.
    std::vector<SndSound> v;
    for (int i = 0; i < 10; i++)
        v.push_back({i / 3, i * 7 - 5, MakeWav(22050, 8, 1, SineU8(100 + i * 10, 22050, 500))});
    return v;
}

// Adds a negative group and the largest 32-bit signed number to the ten sounds, to check that keys
// come through with their sign and full range.
TEST_F(SndLoad, ArchiveKeysEverySoundByGroupAndNumber) {
    std::vector<SndSound> sounds = TenSounds();
    sounds.push_back({-3, 2147483647, MakeWav(44100, 16, 2, S16({5, 6, 7, 8}))});
    MemStream m(MakeSnd(sounds));
    int st = -1;
    SoundSet *set = Snd_Load(m.s, &st);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(set->sounds->usedCount, (int)sounds.size());
    for (size_t i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        Mix_Chunk *c = Lookup(set, sounds[i].group, sounds[i].number);
        ASSERT_NE(c, nullptr);
        // Sound 0 has 100 frames at 22050 Hz, so between 136 and 204 frames are accepted after
        // doubling.
        long frames = 100 + (long)i * 10;
        EXPECT_LE((long)c->alen / 4, 2 * frames + 4);
        EXPECT_GE((long)c->alen / 4, 2 * frames - 64);
    }
    Mix_Chunk *last = Lookup(set, -3, 2147483647);
    ASSERT_NE(last, nullptr);
    // This sound already has the mixer's format, so its 4 samples, 2 stereo frames, come through
    // as the same 8 bytes.
    ASSERT_EQ(last->alen, 8u);
    EXPECT_EQ(memcmp(last->abuf, S16({5, 6, 7, 8}).data(), 8), 0);
    EXPECT_EQ(Lookup(set, 99, 99), nullptr);
    EXPECT_EQ(Stream_Tell(m.s), 0);
    SoundSet_Free(set);
}

// The archive lies between 333 and 50 bytes of filler. Offsets stored in it count from its own
// first byte; taken from the start of the stream they would land in the wrong place. The position
// at the call marks that first byte, and the load must return to it.
TEST_F(SndLoad, ArchiveInsideALargerStreamCountsFromItsStart) {
    Bytes outer(333, 0xEE);
    Bytes snd = MakeSnd(TenSounds());
    outer.insert(outer.end(), snd.begin(), snd.end());
    outer.insert(outer.end(), 50, 0xEE);
    MemStream m(outer);
    ASSERT_EQ(Stream_Seek(m.s, 333, 0), 0);
    int st = -1;
    SoundSet *set = Snd_Load(m.s, &st);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(set->sounds->usedCount, 10);
    EXPECT_EQ(Stream_Tell(m.s), 333);
    SoundSet_Free(set);
}

// A sound that cannot be decoded costs only itself. Its place in the chain is still sound, so the
// walk goes on and the sound after it, number 5, must be present.
TEST_F(SndLoad, OneCorruptSoundAmongTenIsLeftOut) {
    std::vector<SndSound> sounds = TenSounds();
    sounds[4].wav = MakeWav(22050, 24, 1, Bytes(30, 0));
    MemStream m(MakeSnd(sounds));
    int st = -1;
    SoundSet *set = Snd_Load(m.s, &st);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(st, 2);
    EXPECT_EQ(set->sounds->usedCount, 9);
    EXPECT_EQ(Lookup(set, sounds[4].group, sounds[4].number), nullptr);
    EXPECT_NE(Lookup(set, sounds[5].group, sounds[5].number), nullptr);
    SoundSet_Free(set);
}

// Damage to the archive's structure loses all of it, even where nine sounds are whole, unlike a
// WAV that merely cannot be decoded. The fields patched are the signature in bytes 0 to 11, the
// sound count at 16, the first subheader's offset at 20, and in that subheader at 512 the next
// offset followed by the sample length at 516.
TEST_F(SndLoad, BadArchivesFailAsAWhole) {
    const Bytes good = MakeSnd(TenSounds());
    struct Case {
        const char *what;
        Bytes file;
    };
    std::vector<Case> cases;
    {
        Bytes b = good;
        b[3] = 'x';
        cases.push_back({"wrong signature", b});
    }
    {
        Bytes b = good;
        b[11] = '!';
        cases.push_back({"signature without its zero", b});
    }
    cases.push_back({"header shorter than 512 bytes", Bytes(good.begin(), good.begin() + 300)});
    // A subheader takes 16 bytes, so 10 bytes after the 512-byte header end in the middle of the
    // first one.
    cases.push_back({"truncated subheader", Bytes(good.begin(), good.begin() + 512 + 10)});
    {
        // The last sound's sample runs past the end of the file.
        Bytes b(good.begin(), good.end() - 20);
        cases.push_back({"truncated sample", b});
    }
    {
        Bytes b = good;
        PatchU32(&b, 512 + 4, 0x7FFFFFF0); // first sound claims a huge length
        cases.push_back({"sample length past the end", b});
    }
    {
        Bytes b = good;
        PatchU32(&b, 20, 0xFFFFFFF0); // first subheader far outside the file
        cases.push_back({"subheader offset outside the file", b});
    }
    {
        Bytes b = good;
        PatchU32(&b, 16, 0x7FFFFFFF); // more sounds than the file can hold
        cases.push_back({"sound count the file cannot hold", b});
    }
    {
        Bytes b = good;
        PatchU32(&b, 512, 0xFFFFFFFF); // next offset of the first sound wraps
        cases.push_back({"next offset outside the file", b});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemStream m(c.file);
        int st = -1;
        EXPECT_EQ(Snd_Load(m.s, &st), nullptr);
        EXPECT_EQ(st, 1);
        // The position goes back to where it was on failure as well, so a caller can try the
        // stream another way.
        EXPECT_EQ(Stream_Tell(m.s), 0);
    }
}

// The walk from sound to sound takes each once and no more bytes than the file holds: a sound
// that names itself as the next one, with as many sounds announced as the file has room for
// (each would be its sample loaded again), or a next offset inside the sound's own sample, so
// that the sounds lie over one another, are refused with the reason.
TEST_F(SndLoad, TheChainOfSoundsGoesNeitherRoundNorPastTheFile) {
    const Bytes good = MakeSnd(TenSounds());
    // Reads a little-endian 32-bit field. Each byte is widened to uint32_t before the shift,
    // because a byte of 0x80 or more shifted by 24 as an int would reach the sign bit.
    auto u32 = [&good](size_t at) {
        return uint32_t(good[at]) | uint32_t(good[at + 1]) << 8 | uint32_t(good[at + 2]) << 16 |
               uint32_t(good[at + 3]) << 24;
    };
    // The first sound's next field holds the offset of the second sound's subheader.
    const uint32_t second = u32(512);
    struct Case {
        const char *what;
        Bytes file;
        std::string reason;
    };
    std::vector<Case> cases;
    {
        Bytes b = good;
        // The next field is the first one in a subheader, so this makes the second sound point at
        // itself.
        PatchU32(&b, second, second);
        // The count is raised to the number of 16-byte subheaders that fit after the header. It
        // passes the check against the file's size, which leaves the loop itself as the reason for
        // refusal. Sounds are counted from 0 in the message.
        PatchU32(&b, 16, uint32_t((b.size() - 512) / 16));
        cases.push_back(
            {"a sound that is its own next", b, "sound 2 is sound 1 again: the chain of sounds goes round"});
    }
    {
        // the second sound's head 16 bytes into the first sample, its sample running to the end of
        // the file, and the walk going on with the sounds after it
        Bytes b = good;
        // The first sample starts at 512 + 16 = 528, so 544 is 16 bytes into it. The false
        // subheader there has its next offset at 544, its length at 548 and its sample from 560 to
        // the end of the file. Each sound fits on its own, but the bytes from 544 to the end of
        // the first sample count twice, so both together need more than the file has.
        PatchU32(&b, 512, 512 + 32);
        PatchU32(&b, 544, second);
        PatchU32(&b, 548, uint32_t(b.size() - 560));
        cases.push_back({"sounds over one another", b, "sounds 0 to 1 take"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemStream m(c.file);
        int st = -1;
        // Empties the shared error text, so a message left by an earlier case cannot satisfy the
        // search below.
        Platform_ClearFileError();
        SoundSet *set = Snd_Load(m.s, &st);
        EXPECT_EQ(set, nullptr);
        // On the expected path this is a call with null. It keeps a set that was loaded by mistake
        // from leaking after the non-fatal check above.
        SoundSet_Free(set);
        EXPECT_EQ(st, 1);
        EXPECT_NE(std::string(Platform_FileError()).find(c.reason), std::string::npos)
            << Platform_FileError();
    }
}

// A count of zero is valid: the result is a set without entries and status 0, not the null and
// status 1 of a broken archive.
TEST_F(SndLoad, EmptyArchiveGivesAnEmptySet) {
    MemStream m(MakeSnd({}));
    int st = -1;
    SoundSet *set = Snd_Load(m.s, &st);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(set->sounds->usedCount, 0);
    SoundSet_Free(set);
}

// ---------------------------------------------------------------------------
// Files

TEST_F(SndLoad, LoadFileByExtension) {
    // tone.mp3 below gets the same bytes as this file, so its refusal can come only from the
    // extension. Bad.WAV has its extension in capitals and must still be taken for a WAV.
    ASSERT_TRUE(WriteFile("tone.wav", MakeWav(22050, 8, 1, SineU8(500, 22050, 400))));
    ASSERT_TRUE(WriteFile("Bad.WAV", MakeWav(22050, 24, 1, Bytes(9, 0))));
    ASSERT_TRUE(WriteFile("set.snd", MakeSnd(TenSounds())));
    ASSERT_TRUE(WriteFile("tone.mp3", MakeWav(22050, 8, 1, SineU8(500, 22050, 400))));
    Bytes broken = MakeSnd(TenSounds());
    broken[0] = 'X';
    ASSERT_TRUE(WriteFile("broken.snd", broken));
    // Four runs cover both settings together: the low bit of run selects buffered reading, and
    // runs 0 and 1 use libresample, 2 and 3 the mixer.
    for (int run = 0; run < 4; run++) {
        const int buffered = run & 1;
        SCOPED_TRACE(buffered ? "buffered" : "file stream");
        g_SoundMixer.resampleMethod = run < 2 ? SOUND_RESAMPLE_LIBRESAMPLE : SOUND_RESAMPLE_MIXER;
        SCOPED_TRACE(g_SoundMixer.resampleMethod ? "libresample" : "mixer");
        Sound_SetBufferedRead(buffered);
        SoundSet *wav = Sound_LoadFile("tone.wav");
        ASSERT_NE(wav, nullptr);
        EXPECT_EQ(wav->sounds->usedCount, 1);
        // A WAV file loaded on its own is stored under group 0, number 0.
        EXPECT_NE(Lookup(wav, 0, 0), nullptr);
        SoundSet_Free(wav);
        SoundSet *bad = Sound_LoadFile("Bad.WAV"); // undecodable: an empty set
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->sounds->usedCount, 0);
        SoundSet_Free(bad);
        SoundSet *snd = Sound_LoadFile("set.snd");
        ASSERT_NE(snd, nullptr);
        EXPECT_EQ(snd->sounds->usedCount, 10);
        SoundSet_Free(snd);
        // Null means that the file as a whole could not be used: a broken archive, an extension
        // not handled or a missing file. A WAV that is found but refused gives an empty set
        // instead, as Bad.WAV does above.
        EXPECT_EQ(Sound_LoadFile("broken.snd"), nullptr);
        EXPECT_EQ(Sound_LoadFile("tone.mp3"), nullptr);
        EXPECT_EQ(Sound_LoadFile("missing.wav"), nullptr);
    }
    // Both settings outlive the loop and are put back for the tests that follow.
    Sound_SetBufferedRead(0);
    g_SoundMixer.resampleMethod = SOUND_RESAMPLE_LIBRESAMPLE;
}

// The archive layout written by the project's own sound archive builder.
TEST_F(SndLoad, ArchiveWrittenByTolvek) {
    ASSERT_TRUE(WriteFile("a.wav", MakeWav(22050, 8, 1, SineU8(300, 22050, 200))));
    ASSERT_TRUE(WriteFile("b.wav", MakeWav(44100, 16, 2, S16({1, 2, 3, 4, 5, 6}))));
    // The text names the archive first, then gives three lines for each sound: file, group and
    // number. The line starting with a semicolon must be skipped, or it would be taken for the
    // next file name.
    tkt::ToolRun run = tkt::RunTool("tolvek", {}, tkt::CurrentDir(),
                                    "built.snd\na.wav\n5\n1\n; a comment line\nb.wav\n2\n40\n\n");
    // Shows the tool's own output on failure; without its archive the checks below would have
    // nothing to load.
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    SoundSet *set = Sound_LoadFile("built.snd");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->sounds->usedCount, 2);
    EXPECT_NE(Lookup(set, 5, 1), nullptr);
    Mix_Chunk *b = Lookup(set, 2, 40);
    ASSERT_NE(b, nullptr);
    // b.wav is already 44100 Hz 16-bit stereo, so its 6 samples must come back as the same 12
    // bytes. This shows that the builder stored the file whole and that the loader found its
    // start.
    ASSERT_EQ(b->alen, 12u);
    EXPECT_EQ(memcmp(b->abuf, S16({1, 2, 3, 4, 5, 6}).data(), 12), 0);
    SoundSet_Free(set);
}

} // namespace
