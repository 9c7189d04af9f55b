// The WAV music plug-in, loaded as the engine loads it (dlopen of the shared
// library, getBGMSubsystem), driven through its table with WAV images made
// here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/bgm.h"
#include "engine/support/pcm.h"
#include "engine/support/platform.h"
#include "engine/support/stream.h"
#include "tests/common/sound_fixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Put16(Bytes &b, uint32_t v) {
    b.push_back((unsigned char)v);
    b.push_back((unsigned char)(v >> 8));
}

struct WavSpec {
    int rate = 22050;
    int bits = 16;
    int channels = 1;
    int tag = 1;
    int fmtSize = 16;       // 18 and more add an extension size and filler
    int junkBefore = -1;    // size of an odd chunk between fmt and data (-1: none)
    bool dataFirst = false; // the data chunk comes before the format chunk
    long claimedData = -1;  // data size written in the header (-1: the real size)
};

// The image a WavSpec describes, made by the tests' one WAV writer.
Bytes MakeWav(const WavSpec &s, const Bytes &pcm) {
    Bytes fmtBody = sfxtest::FmtBody((uint32_t)s.rate, s.bits, s.channels, s.tag);
    if (s.fmtSize > 16) {
        sfxtest::Put16(&fmtBody, 77); // extension size: not what counts
        fmtBody.resize((size_t)s.fmtSize, 0xAB);
    }
    const Bytes fmt = sfxtest::Chunk("fmt ", fmtBody);
    Bytes data = sfxtest::Chunk("data", pcm, s.dataFirst); // the pad byte only before another chunk
    if (s.claimedData >= 0) sfxtest::PatchU32(&data, 4, (uint32_t)s.claimedData);
    if (s.dataFirst) return sfxtest::Riff({data, fmt});
    std::vector<Bytes> chunks = {fmt};
    if (s.junkBefore >= 0) chunks.push_back(sfxtest::Chunk("junk", Bytes((size_t)s.junkBefore, 0xEE)));
    chunks.push_back(data);
    return sfxtest::Riff(chunks);
}

// Frames 0..n-1 of a 16-bit ramp through the whole range (channel c offset).
Bytes Pcm16(int frames, int channels) {
    Bytes b;
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            Put16(b, (uint16_t)(int16_t)(((i * 977 + c * 12345) % 65536) - 32768));
    return b;
}
Bytes Pcm8(int frames, int channels) {
    Bytes b;
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            b.push_back((unsigned char)((i * 7 + c * 100) & 0xFF));
    return b;
}

// Expected float of one sample, computed as the plug-in specifies.
float Expect(const Bytes &pcm, int bits, long sample, double gain) {
    if (bits == 8) return (float)((double)((int)pcm[sample] - 128) * (gain * 0.0078125));
    int16_t v = (int16_t)(uint16_t)(pcm[2 * sample] | (pcm[2 * sample + 1] << 8));
    return (float)((double)v * (gain * 3.0517578125e-05));
}

const BGMSubsystem *g_Wav = nullptr;

class Sonrel : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        void *lib = Platform_LoadLibrary(TK_BIN_DIR "/libsonrel.so");
        ASSERT_NE(lib, nullptr) << Platform_LibraryError();
        auto get = reinterpret_cast<BGMGetSubsystemFn>(Platform_GetProc(lib, "getBGMSubsystem"));
        ASSERT_NE(get, nullptr);
        g_Wav = get();
        ASSERT_NE(g_Wav, nullptr);
    }

    void SetUp() override {
        ASSERT_NE(g_Wav, nullptr);
        InitWith(nullptr);
    }
    void TearDown() override {
        if (inst) g_Wav->destroy(inst);
        if (stream) Stream_Close(stream);
        g_Wav->deinit();
    }

    // init with an optional "volume" setting.
    void InitWith(const char *volume) {
        BGMSettings *set = BGMSettings_Create();
        if (volume) BGMSettings_Set(set, "volume", volume);
        BGMHostFormat host{44100, BGM_FORMAT_S16, 2, set};
        BGMHostHelpers helpers{BGMHost_FileExtension, BGMHost_LoopInfo, nullptr};
        EXPECT_EQ(g_Wav->init(&host, &helpers, BGMSettings_Get), 0);
        BGMSettings_Clear(set);
    }

    // Opens the image on a (new) instance; the open's result.
    int Open(const Bytes &wav, int loop = 0, int loopStart = -1, int loopEnd = -1) {
        if (!inst) inst = g_Wav->create();
        if (!inst) return -100;
        image = wav;
        if (stream) Stream_Close(stream);
        stream = Stream_OpenMemory(image.data(), (long)image.size());
        BGMStreamIO io;
        BGMHost_StreamIO(stream, &io);
        BGMDesc d;
        BGMDesc_Clear(&d);
        strcpy(d.path, "track.wav");
        d.loop = loop;
        d.loopStart = loopStart;
        d.loopEnd = loopEnd;
        memset(&out, 0, sizeof out);
        return g_Wav->open(inst, &io, &d, &out);
    }

    // One read of `bytes`; returns the result, fills got/status/samples.
    int Read(uint32_t bytes, std::vector<float> *samples = nullptr) {
        std::vector<float> buf(bytes / 4 + 2, 12345.0f);
        got = 0;
        status = -1;
        int r = g_Wav->read(inst, buf.data(), bytes, &got, &status);
        if (samples) samples->assign(buf.begin(), buf.begin() + got / 4);
        return r;
    }

    void *inst = nullptr;
    Stream *stream = nullptr;
    Bytes image;
    BGMOutFormat out{};
    uint32_t got = 0;
    int status = 0;
};

// Runs f on its own thread; a call that has not returned after a minute (it takes a few
// milliseconds; the rest is for a busy machine) is a hang that would never end: the test
// program stops with a failure.
template <class F> void WithoutHanging(const char *what, F f) {
    std::packaged_task<void()> task(f);
    auto done = task.get_future();
    std::thread t(std::move(task));
    if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        fprintf(stderr, "HANG: %s did not return within a minute\n", what);
        fflush(stderr);
        std::_Exit(1);
    }
    t.join();
}

TEST_F(Sonrel, TableVersionAndExtensions) {
    EXPECT_EQ(g_Wav->getVersion(), 0x01000000u);
    EXPECT_STREQ(g_Wav->getExtensions(), "wav,wave");
    EXPECT_EQ(g_Wav->poll, nullptr);
    EXPECT_EQ(g_Wav->isPaused, nullptr);
    EXPECT_EQ(g_Wav->pause, nullptr);
    EXPECT_EQ(g_Wav->resume, nullptr);
    EXPECT_EQ(g_Wav->mute, nullptr);
    EXPECT_EQ(g_Wav->getState, nullptr);
    EXPECT_EQ(g_Wav->reserved, nullptr);
    // No instance before init.
    g_Wav->deinit();
    EXPECT_EQ(g_Wav->create(), nullptr);
}

TEST_F(Sonrel, ExactFloatOutput) {
    struct Case {
        int bits, channels;
        double volume;
    };
    const Case cases[] = {{8, 1, 100}, {8, 2, 100}, {16, 1, 100}, {16, 2, 100}, {16, 2, 37.5}, {8, 1, 50}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << "-bit, " << c.channels << " ch, volume " << c.volume);
        const int frames = 3000;
        Bytes pcm = c.bits == 8 ? Pcm8(frames, c.channels) : Pcm16(frames, c.channels);
        WavSpec s;
        s.bits = c.bits;
        s.channels = c.channels;
        ASSERT_EQ(Open(MakeWav(s, pcm)), 0);
        EXPECT_EQ(out.mode, BGM_MODE_DECODER);
        EXPECT_EQ(out.format, BGM_FORMAT_FLOAT);
        EXPECT_EQ(out.channels, c.channels);
        EXPECT_EQ(out.rate, 22050.0);
        g_Wav->setVolume(inst, c.volume);
        g_Wav->play(inst);
        std::vector<float> all, part;
        // Reads of odd sizes cross the plug-in's own buffer.
        while (all.size() < (size_t)frames * c.channels) {
            ASSERT_EQ(Read(4 * c.channels * 701, &part), 0);
            all.insert(all.end(), part.begin(), part.end());
            if (status == BGM_STATUS_END) break;
        }
        ASSERT_EQ(all.size(), (size_t)frames * c.channels);
        EXPECT_EQ(status, BGM_STATUS_END);
        const double gain = c.volume / 100.0;
        for (size_t i = 0; i < all.size(); i++)
            ASSERT_EQ(all[i], Expect(pcm, c.bits, (long)i, gain)) << "sample " << i;
    }
}

TEST_F(Sonrel, SampleValuesAtTheLimits) {
    Bytes pcm8 = {128, 0, 255};
    ASSERT_EQ(Open(MakeWav(WavSpec{22050, 8, 1}, pcm8)), 0);
    g_Wav->setVolume(inst, 100);
    g_Wav->play(inst);
    std::vector<float> v;
    ASSERT_EQ(Read(12, &v), 0);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], -1.0f);
    EXPECT_EQ(v[2], 0.9921875f);
    Bytes pcm16;
    Put16(pcm16, 0x8000);
    ASSERT_EQ(Open(MakeWav(WavSpec{22050, 16, 1}, pcm16)), 0);
    g_Wav->play(inst);
    ASSERT_EQ(Read(4, &v), 0);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], -1.0f);
}

// At full volume the plug-in's floats are the kit's conversion of the same samples (pcm.h's
// converters, as the engine converts its sounds): every 8-bit and every 16-bit value, mono and
// stereo.
TEST_F(Sonrel, FullVolumeGivesTheKitsConversion) {
    for (int bits : {8, 16})
        for (int channels : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << bits << "-bit, " << channels << " ch");
            const int values = bits == 8 ? 256 : 65536, frames = values / channels;
            Bytes pcm;
            for (int v = 0; v < values; v++)
                bits == 8 ? pcm.push_back((unsigned char)v) : Put16(pcm, (uint32_t)v);
            WavSpec s;
            s.bits = bits;
            s.channels = channels;
            ASSERT_EQ(Open(MakeWav(s, pcm)), 0);
            g_Wav->setVolume(inst, 100);
            g_Wav->play(inst);
            std::vector<float> all, part;
            while (all.size() < (size_t)values) {
                ASSERT_EQ(Read(4 * 4096, &part), 0);
                ASSERT_FALSE(part.empty());
                all.insert(all.end(), part.begin(), part.end());
            }
            ASSERT_EQ(all.size(), (size_t)values);
            std::vector<float> kit((size_t)values);
            (bits == 8 ? Pcm_U8ToFloat : Pcm_S16ToFloat)(kit.data(), pcm.data(), frames, channels, channels);
            for (int i = 0; i < values; i++)
                ASSERT_EQ(all[(size_t)i], kit[(size_t)i]) << "sample value " << i;
        }
}

TEST_F(Sonrel, ReadsWholeFramesOnly) {
    ASSERT_EQ(Open(MakeWav(WavSpec{22050, 16, 2}, Pcm16(4000, 2))), 0);
    g_Wav->setVolume(inst, 100);
    g_Wav->play(inst);
    for (uint32_t bytes : {1000u, 1001u, 1007u}) {
        SCOPED_TRACE(bytes);
        ASSERT_EQ(Read(bytes), 0);
        EXPECT_EQ(got, 1000u);
        EXPECT_EQ(status, BGM_STATUS_DATA);
    }
}

int g_EndCalls = 0;
void CountEnd(void *user) {
    g_EndCalls += *static_cast<int *>(user);
}

TEST_F(Sonrel, EndAtTheExactLastFrame) {
    ASSERT_EQ(Open(MakeWav(WavSpec{22050, 16, 1}, Pcm16(1000, 1))), 0);
    int one = 1;
    g_EndCalls = 0;
    g_Wav->setEndCallback(inst, CountEnd, &one);
    g_Wav->setVolume(inst, 100);
    g_Wav->play(inst);
    ASSERT_EQ(Read(600 * 4), 0);
    EXPECT_EQ(status, BGM_STATUS_DATA);
    ASSERT_EQ(Read(400 * 4), 0); // ends exactly at the last frame
    EXPECT_EQ(got, 400u * 4);
    EXPECT_EQ(status, BGM_STATUS_END);
    EXPECT_EQ(g_EndCalls, 1);
    ASSERT_EQ(Read(400 * 4), 0); // still flagged playing: at once, status 2 again
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(status, BGM_STATUS_END);
    EXPECT_EQ(g_EndCalls, 2);
    // Stop rewinds.
    g_Wav->stop(inst);
    EXPECT_EQ(Read(4), 7); // not playing
    g_Wav->play(inst);
    ASSERT_EQ(Read(1000 * 4), 0);
    EXPECT_EQ(got, 4000u);
}

TEST_F(Sonrel, LoopsAndLoopPoints) {
    const int frames = 3000;
    Bytes pcm = Pcm16(frames, 1);
    struct Case {
        const char *what;
        int loopStart, loopEnd;
        int wantStart, wantEnd; // the frames the loop runs between
    };
    const Case cases[] = {
        {"no loop points: the whole file", -1, -1, 0, frames},
        {"loop end beyond the frame count", 100, 5000, 100, frames},
        {"loop end inside the file", 500, 1500, 500, 1500},
        {"loop end before the start", 800, 200, 800, frames},
        {"negative loop end", 10, -7, 10, frames},
        {"loop end 0, no start: an empty range", -1, 0, 0, frames},
        {"loop start equal to the loop end", 700, 700, 700, frames},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Open(MakeWav(WavSpec{22050, 16, 1}, pcm), 1, c.loopStart, c.loopEnd), 0);
        g_Wav->setVolume(inst, 100);
        g_Wav->play(inst);
        // Three passes of the loop in one read: the request is filled whole.
        const int want = c.wantEnd + 2 * (c.wantEnd - c.wantStart) + 17;
        std::vector<float> v;
        WithoutHanging(c.what, [&] { ASSERT_EQ(Read((uint32_t)want * 4, &v), 0); });
        ASSERT_EQ(v.size(), (size_t)want);
        EXPECT_EQ(status, BGM_STATUS_DATA);
        for (int i = 0; i < want; i++) {
            long src = i < c.wantEnd ? i : c.wantStart + (i - c.wantEnd) % (c.wantEnd - c.wantStart);
            ASSERT_EQ(v[i], Expect(pcm, 16, src, 1.0)) << "output frame " << i;
        }
    }
}

TEST_F(Sonrel, LoopStartOutsideTheFileFails) {
    ASSERT_EQ(Open(MakeWav(WavSpec{22050, 16, 1}, Pcm16(3000, 1)), 1, 5000, -1), 0);
    g_Wav->setVolume(inst, 100);
    g_Wav->play(inst);
    EXPECT_EQ(Read(4000 * 4), 6);
    EXPECT_EQ(got, 3000u * 4); // the frames decoded before the jump
    EXPECT_EQ(g_Wav->isPlaying(inst), 0);
    EXPECT_EQ(Read(4), 1); // the file is forgotten
}

TEST_F(Sonrel, LoopFlagSetAfterOpenWithoutPointsDoesNotHang) {
    ASSERT_EQ(Open(MakeWav(WavSpec{22050, 16, 1}, Pcm16(300, 1)), 0), 0);
    g_Wav->setVolume(inst, 100);
    g_Wav->setLoop(inst, 1); // effective points were never computed
    g_Wav->play(inst);
    WithoutHanging("read with a loop of no frames", [&] { EXPECT_EQ(Read(1000 * 4), 0); });
    EXPECT_EQ(got, 4000u);
    EXPECT_EQ(status, BGM_STATUS_DATA);
}

TEST_F(Sonrel, ChunkLayouts) {
    Bytes pcm = Pcm16(500, 2);
    struct Case {
        const char *what;
        WavSpec spec;
    };
    std::vector<Case> cases;
    {
        WavSpec s{22050, 16, 2};
        cases.push_back({"plain", s});
        s.fmtSize = 18;
        cases.push_back({"fmt of 18 bytes", s});
        s.fmtSize = 22;
        cases.push_back({"fmt of 22 bytes", s});
        s.fmtSize = 16;
        s.junkBefore = 5;
        cases.push_back({"odd chunk with its pad byte", s});
        s.junkBefore = 0;
        cases.push_back({"empty chunk", s});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WithoutHanging(c.what, [&] {
            ASSERT_EQ(Open(MakeWav(c.spec, pcm)), 0);
            g_Wav->setVolume(inst, 100);
            g_Wav->play(inst);
            std::vector<float> v;
            ASSERT_EQ(Read(600 * 8, &v), 0);
            ASSERT_EQ(v.size(), 1000u);
            EXPECT_EQ(status, BGM_STATUS_END);
            for (size_t i = 0; i < v.size(); i++)
                ASSERT_EQ(v[i], Expect(pcm, 16, (long)i, 1.0)) << i;
        });
    }
}

// A reused instance takes each file with its own format: a first file leaves its format in the
// instance; a second one that the kit's check refuses (its data chunk before its format chunk)
// leaves no file open; a third one plays with its own channels, rate and data offset.
TEST_F(Sonrel, AReusedInstanceTakesEachFileWithItsOwnFormat) {
    ASSERT_EQ(Open(MakeWav(WavSpec{11025, 8, 1}, Pcm8(4000, 1))), 0);
    g_Wav->setVolume(inst, 100);
    g_Wav->play(inst);
    ASSERT_EQ(Read(1000 * 4), 0);
    WavSpec s{22050, 16, 2};
    s.dataFirst = true;
    WithoutHanging("open with data first", [&] { EXPECT_EQ(Open(MakeWav(s, Pcm16(333, 2))), 3); });
    EXPECT_EQ(Read(4), 1); // no file open
    s.dataFirst = false;
    s.junkBefore = 3;
    Bytes pcm = Pcm16(333, 2);
    WithoutHanging("open", [&] { ASSERT_EQ(Open(MakeWav(s, pcm)), 0); });
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.rate, 22050.0);
    g_Wav->play(inst);
    std::vector<float> v;
    WithoutHanging("read", [&] { ASSERT_EQ(Read(4000 * 8, &v), 0); });
    ASSERT_EQ(v.size(), 666u);
    EXPECT_EQ(status, BGM_STATUS_END);
    for (size_t i = 0; i < v.size(); i++)
        ASSERT_EQ(v[i], Expect(pcm, 16, (long)i, 1.0)) << i;
}

// A file the plug-in does not take is refused (code 3) with the reason, as its error text: the
// kit's one check of a WAV file says why it refuses a WAV file, and a file of another kind under
// the WAV file's name is named for what it holds, in the words of the built-in music players (the
// check's "not a RIFF/WAVE file" once stood for all of them).
TEST_F(Sonrel, UnsupportedFilesSayWhy) {
    struct Case {
        const char *what;
        Bytes image;
        std::string why;
    };
    Bytes pcm = Pcm16(10, 1);
    std::vector<Case> cases;
    auto spec = [](auto change) {
        WavSpec s{22050, 16, 1};
        change(s);
        return s;
    };
    const std::string format = "Unsupported sample format (only PCM supported) (";
    const std::string rate = "Unsupported sample rate (";
    const std::string rates = " Hz; sounds of 1000 to 384000 Hz are played)";
    const std::string corrupt = "Corrupted or unrecognized WAV file (";
    cases.push_back({"not PCM", MakeWav(spec([](WavSpec &s) { s.tag = 3; }), pcm), format + "format tag 3)"});
    cases.push_back({"three channels", MakeWav(spec([](WavSpec &s) { s.channels = 3; }), pcm),
                     "Unsupported number of channels (only mono or stereo supported) (3 channels)"});
    cases.push_back({"24 bits", MakeWav(spec([](WavSpec &s) { s.bits = 24; }), pcm),
                     "Unsupported sample size (only 8-bit or 16-bit supported) (24 bits)"});
    cases.push_back({"rate 0", MakeWav(spec([](WavSpec &s) { s.rate = 0; }), pcm), rate + "0" + rates});
    // what the kit's one check of a WAV file refuses for every program
    cases.push_back({"rate 1 (a tune of a few kilobytes took gigabytes to resample)",
                     MakeWav(spec([](WavSpec &s) { s.rate = 1; }), Pcm16(12000, 1)), rate + "1" + rates});
    cases.push_back({"rate 999", MakeWav(spec([](WavSpec &s) { s.rate = 999; }), pcm), rate + "999" + rates});
    cases.push_back(
        {"rate 384001", MakeWav(spec([](WavSpec &s) { s.rate = 384001; }), pcm), rate + "384001" + rates});
    cases.push_back(
        {"WAVE_FORMAT_EXTENSIBLE", MakeWav(spec([](WavSpec &s) { s.tag = 0xFFFE; }), pcm),
         format + "format tag 0xFFFE, WAVE_FORMAT_EXTENSIBLE: save it as plain PCM, format tag 1)"});
    cases.push_back({"data before fmt", MakeWav(spec([](WavSpec &s) { s.dataFirst = true; }), pcm),
                     corrupt + "its data chunk comes before its format chunk)"});
    cases.push_back({"data chunk longer than the file",
                     MakeWav(spec([](WavSpec &s) { s.claimedData = 1000000; }), Pcm16(700, 1)),
                     corrupt + "its data chunk says 1000000 bytes; the file holds 1400 after its start)"});
    {
        Bytes misaligned = MakeWav(WavSpec{}, pcm);
        misaligned[12 + 8 + 12] = 4; // one channel of 16 bits takes 2
        cases.push_back({"block alignment", misaligned,
                         corrupt + "its block alignment is 4 bytes; 1 channels of 16 bits take 2)"});
    }
    Bytes good = MakeWav(WavSpec{}, pcm);
    Bytes noWave = good;
    std::copy_n("AVI ", 4, noWave.begin() + 8);
    cases.push_back({"not WAVE", noWave, format + "not a RIFF/WAVE file)"});
    cases.push_back({"header cut", Bytes(good.begin(), good.begin() + 14), corrupt + "no format chunk)"});
    cases.push_back({"fmt cut", Bytes(good.begin(), good.begin() + 30),
                     corrupt + "its format chunk runs past the end of the file)"});
    cases.push_back({"no data chunk", Bytes(good.begin(), good.begin() + 36), corrupt + "no data chunk)"});
    cases.push_back({"empty", Bytes(), format + "not a RIFF/WAVE file)"});
    // files of other kinds, by their first bytes (the rest of each is of no matter)
    auto head = [](std::initializer_list<uint8_t> first, size_t size) {
        Bytes b(first);
        b.resize(size, 0);
        return b;
    };
    const std::string notWav = ", not a WAV sound (sonrel plays those)";
    cases.push_back({"Ogg", head({'O', 'g', 'g', 'S'}, 300), "it holds an Ogg stream" + notWav});
    cases.push_back({"MP3 with a tag", head({'I', 'D', '3', 4}, 300), "it holds MPEG audio (MP3)" + notWav});
    cases.push_back(
        {"MP3 frames", head({0xFF, 0xFB, 0x90, 0x64}, 300), "it holds MPEG audio (MP3)" + notWav});
    cases.push_back({"FLAC", head({'f', 'L', 'a', 'C'}, 300), "it holds a FLAC sound" + notWav});
    cases.push_back({"AIFF", head({'F', 'O', 'R', 'M', 0, 0, 1, 0, 'A', 'I', 'F', 'F'}, 300),
                     "it holds an AIFF sound" + notWav});
    cases.push_back({"MIDI", head({'M', 'T', 'h', 'd', 0, 0, 0, 6}, 300), "it holds a MIDI file" + notWav});
    {
        Bytes mod(1500, 0);
        std::copy_n("M.K.", 4, mod.begin() + 1080);
        cases.push_back({"a tracker module", mod, "it holds a tracker module" + notWav});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WithoutHanging(c.what, [&] { EXPECT_EQ(Open(c.image), 3); });
        EXPECT_STREQ(g_Wav->getErrorString(inst, 3), c.why.c_str());
        EXPECT_EQ(Read(4), 1); // no file open
    }
    // a file taken leaves no reason behind
    ASSERT_EQ(Open(good), 0);
    EXPECT_STREQ(g_Wav->getErrorString(inst, 3), "Unsupported file");
}

TEST_F(Sonrel, ErrorCodesAndTexts) {
    const char *texts[] = {"Success",          "No file loaded",  "Bad seek",
                           "Unsupported file", "File read error", "Out of memory",
                           "Failed seek",      "Not playing",     "Unknown error code"};
    for (int code = 0; code <= 8; code++)
        EXPECT_STREQ(g_Wav->getErrorString(nullptr, code), texts[code]);
    EXPECT_STREQ(g_Wav->getErrorString(nullptr, 9), "Unknown error code");
    EXPECT_STREQ(g_Wav->getErrorString(nullptr, -1), "Unknown error code");

    inst = g_Wav->create();
    ASSERT_NE(inst, nullptr);
    int32_t a = 0, b = 0;
    EXPECT_EQ(g_Wav->rewind(inst), 1);
    EXPECT_EQ(g_Wav->seek(inst, 0), 1);
    EXPECT_EQ(g_Wav->getLoopPoints(inst, &a, &b), 1);
    EXPECT_EQ(g_Wav->setLoopPoints(inst, 0, 10), 1);
    EXPECT_EQ(Read(4), 1);
    EXPECT_EQ(g_Wav->play(inst), 0); // play works without a file
    EXPECT_EQ(g_Wav->stop(inst), 0);

    ASSERT_EQ(Open(MakeWav(WavSpec{}, Pcm16(100, 1)), 0, 5, 50), 0);
    EXPECT_EQ(Read(4), 7); // not playing
    EXPECT_EQ(g_Wav->seek(inst, -1), 2);
    EXPECT_EQ(g_Wav->seek(inst, 100), 2);
    EXPECT_EQ(g_Wav->seek(inst, 99), 0);
    EXPECT_EQ(g_Wav->getLoopPoints(inst, &a, &b), 0);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 50);
    ASSERT_EQ(Open(MakeWav(WavSpec{}, Bytes())), 0);
    EXPECT_EQ(g_Wav->rewind(inst), 2); // no frames
}

// A stream whose reads come back short while it is not at its end.
struct Faulty {
    Bytes data;
    size_t pos = 0;
    size_t failAt = 0;
};
size_t FaultyRead(void *buf, size_t size, size_t count, void *user) {
    Faulty *f = static_cast<Faulty *>(user);
    size_t want = size * count;
    size_t limit = f->pos < f->failAt ? f->failAt : f->data.size();
    size_t avail = f->pos < limit ? limit - f->pos : 0;
    size_t n = (want < avail ? want : avail) / size * size;
    memcpy(buf, f->data.data() + f->pos, n);
    f->pos += n;
    return n / size;
}
int FaultySeek(void *user, long off, int whence) {
    Faulty *f = static_cast<Faulty *>(user);
    long base = whence == 0 ? 0 : whence == 1 ? (long)f->pos : (long)f->data.size();
    if (base + off < 0 || base + off > (long)f->data.size()) return 1;
    f->pos = (size_t)(base + off);
    return 0;
}
long FaultyTell(void *user) {
    return (long)static_cast<Faulty *>(user)->pos;
}
int FaultyEof(void *) {
    return 0;
}

TEST_F(Sonrel, StreamReadErrorForgetsTheFile) {
    Faulty f;
    f.data = MakeWav(WavSpec{}, Pcm16(20000, 1));
    f.failAt = 44 + 2 * 100; // the first buffer fill comes back short
    BGMStreamIO io{&f, FaultyRead, FaultySeek, FaultyTell, FaultyEof};
    inst = g_Wav->create();
    BGMDesc d;
    BGMDesc_Clear(&d);
    d.loop = 0;
    ASSERT_EQ(g_Wav->open(inst, &io, &d, &out), 0);
    g_Wav->setVolume(inst, 100);
    g_Wav->play(inst);
    EXPECT_EQ(Read(1000 * 4), 6);
    EXPECT_EQ(g_Wav->isPlaying(inst), 0);
    EXPECT_EQ(Read(4), 1);
}

TEST_F(Sonrel, VolumeSetting) {
    struct Case {
        const char *setting; // null: none
        double volume;
        double wantGain;
    };
    const Case cases[] = {
        {nullptr, 100, 1.0}, {nullptr, 40, 0.4}, {"150", 100, 1.0},   {"150", 50, 0.75},  {"-20", 100, 0.0},
        {"abc", 60, 0.6},    {"50", 100, 0.5},   {nullptr, 250, 1.0}, {nullptr, -5, 0.0},
    };
    Bytes pcm = Pcm16(64, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.setting ? c.setting : "(none)") << " / " << c.volume);
        if (inst) g_Wav->destroy(inst);
        inst = nullptr;
        InitWith(c.setting);
        ASSERT_EQ(Open(MakeWav(WavSpec{}, pcm)), 0);
        g_Wav->setVolume(inst, c.volume);
        EXPECT_EQ(g_Wav->getVolume(inst), c.volume < 0 ? 0 : c.volume > 100 ? 100 : c.volume);
        g_Wav->play(inst);
        std::vector<float> v;
        ASSERT_EQ(Read(64 * 4, &v), 0);
        ASSERT_EQ(v.size(), 64u);
        for (size_t i = 0; i < v.size(); i++)
            ASSERT_EQ(v[i], Expect(pcm, 16, (long)i, c.wantGain)) << i;
    }
}

} // namespace
