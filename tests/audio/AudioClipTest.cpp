/*
 * Checks AudioClip from bytes to sound: fixture files and WAV files built in memory go in, and the
 * tests look at the samples, the reported shape or the error text that comes out. Wav assembles
 * the in-memory files from a WavSpec, so a case differs from a good file in just the field it is
 * about. The later tests play one sound by two routes, float against 16-bit samples and whole
 * against streamed, and require both to agree in samples and position. Damaged input is covered
 * both where it must be refused and where it must still play.
 */
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioClipCache.h"
#include "platform/audio/ClipStream.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/MixerSource.h"
#include "platform/audio/Resampler.h"
#include "tests/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace kami {
namespace {

// AUDIO_FIXTURES has to be defined by the build as the fixture directory; each use here adds its
// own slash.
const std::string Fixtures = AUDIO_FIXTURES;

// Binary mode keeps the bytes as stored. A path that can't be opened gives an empty vector, not an
// error, so a missing fixture shows up later in the test that uses it.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Appends the low `bytes` bytes of v, lowest first, as RIFF stores its numbers: Put(b, 1000, 2)
// adds 0xE8, 0x03. Higher bits are dropped.
void Put(std::vector<std::uint8_t>& b, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so "fmt " needs its trailing space.
void Put(std::vector<std::uint8_t>& b, const char* fourcc) {
    b.insert(b.end(), fourcc, fourcc + 4);
}

// The cases below fill this by position, such as {1, 1, 8000, 16, true}, so reordering or
// inserting a field silently changes what they mean.
struct WavSpec {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    bool extensible = false;
    std::uint32_t fmtSize = 16;
};

// A RIFF/WAVE file with an odd-sized chunk in front of the data, as real writers leave them.
std::vector<std::uint8_t> Wav(const WavSpec& s, const std::vector<std::uint8_t>& data,
                              long declaredData = -1) {
    std::vector<std::uint8_t> b;
    Put(b, "RIFF");
    // The RIFF size is left at 0, so every file from here that decodes also shows that the decoder
    // doesn't depend on it.
    Put(b, 0, 4);
    Put(b, "WAVE");
    Put(b, "fmt ");
    // The extensible layout is 16 plain bytes plus 2 + 2 + 4 + 2 + 14, which makes 40; fmtSize is
    // ignored for it.
    const std::uint32_t fmtSize = s.extensible ? 40 : s.fmtSize;
    Put(b, fmtSize, 4);
    std::vector<std::uint8_t> fmt;
    Put(fmt, s.extensible ? 0xFFFE : s.tag, 2);
    Put(fmt, s.channels, 2);
    Put(fmt, s.rate, 4);
    // Bytes per second, then bytes per frame: 8000 Hz mono at 16 bits gives 16000 and 2.
    Put(fmt, s.rate * s.channels * s.bits / 8, 4);
    Put(fmt, s.channels * s.bits / 8, 2);
    Put(fmt, s.bits, 2);
    if (s.extensible) {
        Put(fmt, 22, 2);
        Put(fmt, s.bits, 2);
        Put(fmt, 0, 4);
        Put(fmt, s.tag, 2); // sub-format GUID starts with the plain tag
        const std::uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), rest, rest + 14);
    }
    // Makes the chunk as long as its header states: 18 pads the 16 bytes with two zeros, while 10
    // cuts off everything after the sample rate and part of the byte rate.
    fmt.resize(fmtSize);
    b.insert(b.end(), fmt.begin(), fmt.end());
    Put(b, "LIST");
    // The stated size is 3, but four bytes follow, because RIFF chunks start on even offsets and
    // the pad byte isn't counted. A reader that skips only 3 bytes misses the data chunk.
    Put(b, 3, 4);
    b.insert(b.end(), {'a', 'b', 'c', 0});
    Put(b, "data");
    // A negative declaredData means the true size. A larger value than data.size() makes a file
    // that promises more than it holds.
    Put(b, declaredData < 0 ? data.size() : static_cast<std::uint64_t>(declaredData), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(AudioClip, DecodesTheFixtureFiles) {
    struct {
        const char* file;
        int channels;
        int rate;
        std::int64_t frames;
        double hz[2];
        bool streamed; // long Ogg files (music) are streamed, not decoded
    } cases[] = {
        {"tone440-mono-s16.wav", 1, 11025, 1103, {440, 0}, false},
        {"tone-stereo-f32.wav", 2, 8000, 400, {500, 1000}, false},
        {"tone-stereo.ogg", 2, 22050, 4410, {440, 660}, false},
        {"long-stereo.ogg", 2, 22050, 198450, {440, 660}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto clip = AudioClip::Load(Fixtures + "/" + c.file);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(clip->SampleRate(), c.rate);
        EXPECT_EQ(clip->Frames(), c.frames);
        EXPECT_NEAR(clip->Length(), static_cast<double>(c.frames) / c.rate, 1e-12);
        EXPECT_EQ(clip->IsStreamed(), c.streamed);
        // Empty for a streamed clip, which has no decoded samples; the branch below then fills it
        // from the stream, so the checks after it serve both kinds.
        std::vector<float> all(clip->Samples().begin(), clip->Samples().end());
        if (c.streamed) {
            EXPECT_TRUE(clip->Samples().empty() && clip->Samples16().empty());
            // A streamed clip keeps the encoded file in memory, so its size is that of the file
            // and not of the decoded sound.
            EXPECT_EQ(clip->SampleBytes(), ReadBytes(Fixtures + "/" + c.file).size());
            // What a voice reads through its stream.
            auto stream = ClipStream::Open(clip);
            ASSERT_TRUE(stream);
            for (std::int64_t at = 0; at < c.frames; at += ClipStream::WindowFrames) {
                const std::int64_t to = std::min<std::int64_t>(at + ClipStream::WindowFrames, c.frames);
                // Cover has to succeed for a range before At may read frames in it. The range is
                // at most WindowFrames long, and the last one is cut at the clip's end.
                ASSERT_TRUE(stream->Cover(at, to, false));
                for (std::int64_t f = at; f < to; ++f)
                    for (int ch = 0; ch < c.channels; ++ch)
                        all.push_back(static_cast<float>(stream->At(f)[ch]) / 32768.0f);
            }
            EXPECT_FALSE(stream->CutShort());
        } else {
            // Decoded clips hold floats: tone-stereo.ogg takes 4410 * 2 * 4 = 35280 bytes.
            EXPECT_EQ(clip->SampleBytes(), static_cast<std::size_t>(c.frames) * c.channels * sizeof(float));
        }
        ASSERT_EQ(all.size(), static_cast<std::size_t>(c.frames) * c.channels);
        for (int ch = 0; ch < c.channels; ++ch) {
            auto samples = test::Channel(all, c.channels, ch);
            EXPECT_NEAR(test::ZeroCrossingHz(samples, c.rate), c.hz[ch], c.hz[ch] * 0.01) << ch;
            // A sine's RMS is its peak divided by the square root of two, so a peak of 0.5 gives
            // about 0.354.
            EXPECT_NEAR(test::Rms(samples), 0.5 / std::sqrt(2.0), 0.02) << ch; // written at half scale
        }
    }
}

// Each case holds the same three values, so one set of checks serves all. Unsigned 8-bit samples
// are centred on 128, for example: 192 becomes (192 - 128) / 128 = 0.5 and 64 becomes -0.5.
TEST(AudioClip, DecodesEveryWavSampleFormat) {
    // +0.5, -0.5, +0.25 in each encoding.
    struct {
        const char* what;
        WavSpec spec;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"8-bit unsigned", {1, 1, 8000, 8}, {192, 64, 160}},
        {"16-bit", {1, 1, 8000, 16}, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x20}},
        {"24-bit", {1, 1, 8000, 24}, {0, 0, 0x40, 0, 0, 0xC0, 0, 0, 0x20}},
        {"32-bit", {1, 1, 8000, 32}, {0, 0, 0, 0x40, 0, 0, 0, 0xC0, 0, 0, 0, 0x20}},
        {"32-bit float", {3, 1, 8000, 32}, {0, 0, 0, 0x3F, 0, 0, 0, 0xBF, 0, 0, 0x80, 0x3E}},
        {"64-bit float", {3, 1, 8000, 64}, {0, 0, 0,    0,    0, 0, 0xE0, 0x3F, 0, 0, 0,    0,
                                            0, 0, 0xE0, 0xBF, 0, 0, 0,    0,    0, 0, 0xD0, 0x3F}},
        {"extensible 16-bit", {1, 1, 8000, 16, true}, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x20}},
        {"fmt chunk with extra bytes", {1, 1, 8000, 16, false, 18}, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto clip = AudioClip::Decode(Wav(c.spec, c.data), c.what, error);
        ASSERT_TRUE(clip) << error;
        // The error must stay empty here, since Decode can also return a clip together with a
        // message, as it does for a file cut short.
        EXPECT_EQ(error, "");
        ASSERT_EQ(clip->Frames(), 3);
        EXPECT_NEAR(clip->Samples()[0], 0.5f, 1e-6);
        EXPECT_NEAR(clip->Samples()[1], -0.5f, 1e-6);
        EXPECT_NEAR(clip->Samples()[2], 0.25f, 1e-6);
    }
}

TEST(AudioClip, RejectsDamagedFilesWithAReason) {
    const auto ogg = ReadBytes(Fixtures + "/tone-stereo.ogg");
    const std::vector<std::uint8_t> pcm(8, 0);
    auto noChunks = Wav({}, pcm);
    // Leaves only "RIFF", the size and "WAVE".
    noChunks.resize(12);
    auto noData = Wav({}, pcm);
    // Keeps the 12-byte file header, the 8-byte chunk header and the 16 format bytes, so the file
    // ends just before the LIST chunk.
    noData.resize(12 + 8 + 16);
    struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "empty"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v'}, "neither"},
        {"RIFF of another kind", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF/WAVE"},
        {"no chunks", noChunks, "no format chunk"},
        {"no data chunk", noData, "no data chunk"},
        {"short format chunk", Wav({1, 1, 8000, 16, false, 10}, pcm), "damaged format chunk"},
        {"three channels", Wav({1, 3, 8000, 16}, pcm), "3 channels"},
        {"no channels", Wav({1, 0, 8000, 16}, pcm), "0 channels"},
        {"12-bit", Wav({1, 1, 8000, 12}, pcm), "unsupported sample format"},
        {"compressed", Wav({2, 1, 8000, 4}, pcm), "unsupported sample format"},
        {"rate 0", Wav({1, 1, 0, 16}, pcm), "sample rate"},
        {"Ogg headers cut", std::vector<std::uint8_t>(ogg.begin(), ogg.begin() + 100), "Ogg Vorbis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh string for each case, so a reason left by an earlier one can't satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(AudioClip::Decode(c.bytes, c.what, error));
        // Only a fragment is matched, which leaves the rest of the wording free to change.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(AudioClip, FileCutShortKeepsWhatItHolds) {
    std::string error;
    // 401 bytes of 16-bit mono are 200 whole frames and one stray byte, which is dropped. The
    // header claims 1000 bytes, so the clip comes back with a message as well.
    auto wav = AudioClip::Decode(Wav({}, std::vector<std::uint8_t>(401, 0x10), 1000), "cut.wav", error);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->Frames(), 200);
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;

    const auto ogg = ReadBytes(Fixtures + "/tone-stereo.ogg");
    // The WAV part left "cut short" in the string, and the last check looks for the same words.
    error.clear();
    auto half = AudioClip::Decode(std::vector<std::uint8_t>(ogg.begin(), ogg.end() - 200), "cut.ogg", error);
    ASSERT_TRUE(half) << error;
    EXPECT_GT(half->Frames(), 0);
    EXPECT_LT(half->Frames(), 4410);
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}

TEST(AudioClip, FromSamplesChecksItsShape) {
    std::string error;
    EXPECT_FALSE(AudioClip::FromSamples({0, 0, 0}, 3, 48000, "x", &error));
    EXPECT_NE(error.find("3 channels"), std::string::npos);
    EXPECT_FALSE(AudioClip::FromSamples({0, 0}, 1, 0, "x", &error));
    // Three samples in stereo make one whole frame; the third has no partner and isn't counted.
    // The error argument may be left out.
    auto clip = AudioClip::FromSamples({0.1f, 0.2f, 0.3f}, 2, 48000, "odd");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Frames(), 1);
}

TEST(AudioClipCache, DecodesOnceAndReportsAMissingFileOnce) {
    test::LogCapture log;
    AudioClipCache cache;
    auto first = cache.Load(Fixtures + "/tone-stereo.ogg");
    auto again = cache.Load(Fixtures + "/tone-stereo.ogg");
    ASSERT_TRUE(first);
    // `first` still holds the clip, so equal pointers mean one shared object and not a reused
    // address.
    EXPECT_EQ(first.get(), again.get());

    EXPECT_FALSE(cache.Load(Fixtures + "/missing.ogg"));
    EXPECT_FALSE(cache.Load(Fixtures + "/missing.ogg"));
    // Two failed loads give one line, which also shows that the successful loads logged nothing.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("missing.ogg"), std::string::npos);
}

// A 16-bit clip plays as the float clip it was made from, to within the 16-bit step, at every
// step the mixer uses: the same rate, upsampled music, a raised pitch, across a loop's seam and
// from a position between frames; and its position advances the same.
TEST(AudioClip, SixteenBitClipsPlayAsTheirFloatOriginals) {
    const int rate = 22050;
    // 441 Hz at 22050 Hz is exactly 50 frames a cycle, so the one-second clip holds whole cycles
    // and loops without a jump.
    auto original = test::Sine(441, rate, 1.0, 0.8f, 2);
    ASSERT_TRUE(original);
    std::vector<std::int16_t> pcm;
    std::vector<float> rounded;
    for (float v : original->Samples()) {
        pcm.push_back(static_cast<std::int16_t>(std::lround(v * 32767.0f)));
        // The reference carries the same rounding as the 16-bit clip: 0.8 becomes 26214, and both
        // play 26214 / 32768. That is why the limit below can be 1e-5, less than one 16-bit step
        // of about 3e-5.
        rounded.push_back(static_cast<float>(pcm.back()) / 32768.0f);
    }
    auto sixteen = AudioClip::FromSamples16(pcm, 2, rate, "sine16");
    auto reference = AudioClip::FromSamples(rounded, 2, rate, "sine-rounded");
    ASSERT_TRUE(sixteen && reference);
    ASSERT_TRUE(sixteen->Is16Bit());
    EXPECT_EQ(sixteen->Frames(), original->Frames());
    struct {
        const char* what;
        // Both count clip frames, and step is the advance per output frame. At 22050 / 48000, 1024
        // outputs cover about 470 frames, enough to cross the seam from 300 before it. The last
        // case has 200 frames left for 1024 outputs, so it runs out.
        double start, step;
        bool loop;
    } cases[] = {
        {"same rate", 100, 1.0, false},
        {"upsampled to 48 kHz", 100, 22050.0 / 48000.0, false},
        {"pitch 2 at 48 kHz", 100, 2 * 22050.0 / 48000.0, false},
        {"across the loop's seam", 22050 - 300, 22050.0 / 48000.0, true},
        {"from between frames", 1234.37, 1.0, false},
        {"to the end of a one-off clip", 22050 - 200, 1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> l16(1024), r16(1024), lf(1024), rf(1024);
        // Render moves the position it is given, so each clip needs its own.
        double p16 = c.start, pf = c.start;
        const bool more16 =
            Resampler::Render(*sixteen, p16, c.step, c.loop, 0.5f, l16.data(), r16.data(), 1024);
        const bool moref =
            Resampler::Render(*reference, pf, c.step, c.loop, 0.5f, lf.data(), rf.data(), 1024);
        EXPECT_EQ(more16, moref);
        EXPECT_DOUBLE_EQ(p16, pf);
        double loudest = 0;
        for (int i = 0; i < 1024; ++i) {
            EXPECT_NEAR(l16[i], lf[i], 1e-5) << i;
            EXPECT_NEAR(r16[i], rf[i], 1e-5) << i;
            loudest = std::max(loudest, static_cast<double>(std::fabs(lf[i])));
        }
        EXPECT_GT(loudest, 0.3); // the sound is there, not two silences agreeing
    }
}

// A streamed clip sounds as the same file decoded whole, through everything a voice does with
// it: playing at the same rate and resampled, at a raised pitch, across a loop's seam several times,
// to the end of a one-off play, after a jump back and forth and after a muted stretch; and the
// position the game reads follows the same.
TEST(AudioClip, StreamedMusicPlaysAsTheWholeDecodedFile) {
    const auto bytes = ReadBytes(Fixtures + "/long-stereo.ogg");
    std::string error;
    auto whole = AudioClip::Decode(bytes, "whole", error);
    auto copy = bytes;
    auto streamed = AudioClip::Stream(std::move(copy), "streamed", error);
    ASSERT_TRUE(whole && streamed) << error;
    ASSERT_TRUE(streamed->IsStreamed());
    ASSERT_EQ(streamed->Frames(), whole->Frames());
    const double seconds = whole->Length();

    struct Step {
        // Seconds of output, not of clip: at pitch 2 a step of 0.3 moves 0.6 through the clip. The
        // position below is in clip seconds.
        double seconds;     // of output to mix
        double setPosition; // < 0: none
        bool mute = false;
        bool restart = false; // Play again from the start
    };
    struct {
        const char* what;
        int outputRate;
        float pitch;
        bool loop;
        // The clip lasts 198450 / 22050 = 9 seconds. The first looping case starts at 8.7 and
        // plays 0.2 + 19 seconds, reaching 27.9 and so passing the seam at 9, 18 and 27. The pitch
        // 3 case needs 3 seconds of output and mixes 3.5, to run past the end.
        std::vector<Step> steps;
    } cases[] = {
        {"same rate", 22050, 1.0f, false, {{1.0, -1}, {0.5, 2.3}}},
        {"to 48 kHz, looping across the seam three times",
         48000,
         1.0f,
         true,
         {{0.2, seconds - 0.3}, {seconds * 2 + 1.0, -1}}},
        {"pitch 3, to the end of a one-off play", 48000, 3.0f, false, {{seconds / 3 + 0.5, -1}}},
        {"jumps back and forth", 44100, 2.0f, true, {{0.3, 6.0}, {0.3, 1.25}, {0.3, 8.9}, {0.5, -1}}},
        {"a muted stretch, then heard again", 48000, 1.0f, true, {{0.5, -1}, {3.0, -1, true}, {1.0, -1}}},
        {"played again from the start", 48000, 1.5f, false, {{2.0, -1}, {1.0, -1, false, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One mixer per clip keeps each recording to a single voice, so the two can be compared
        // sample by sample.
        Mixer mixerA(c.outputRate), mixerB(c.outputRate);
        HeadlessAudio outA(mixerA), outB(mixerB);
        outA.SetRecording(true);
        outB.SetRecording(true);
        MixerSource a(mixerA), b(mixerB);
        a.SetClip(whole);
        b.SetClip(streamed);
        for (MixerSource* s : {&a, &b}) {
            s->SetLoop(c.loop);
            s->SetPitch(c.pitch);
            s->Play();
        }
        for (const Step& step : c.steps) {
            for (MixerSource* s : {&a, &b}) {
                if (step.setPosition >= 0) s->SetPosition(step.setPosition);
                if (step.restart) s->Play();
                // Set on each step, so a step without the flag also ends an earlier mute.
                s->SetMute(step.mute);
            }
            outA.Advance(step.seconds);
            outB.Advance(step.seconds);
            EXPECT_DOUBLE_EQ(a.Position(), b.Position());
            EXPECT_EQ(a.IsPlaying(), b.IsPlaying());
        }
        const auto& ra = outA.Recorded();
        const auto& rb = outB.Recorded();
        // Must hold before the loop, which indexes both recordings by the length of one.
        ASSERT_EQ(ra.size(), rb.size());
        // The first frames of a looping play read the end of the clip when it is whole, silence
        // before the first pass when streamed; from the filter's reach on they agree.
        const std::size_t from = 2 * 64;
        double worst = 0, loudest = 0;
        for (std::size_t i = from; i < ra.size(); ++i) {
            worst = std::max(worst, static_cast<double>(std::fabs(ra[i] - rb[i])));
            loudest = std::max(loudest, static_cast<double>(std::fabs(ra[i])));
        }
        // The stream hands out 16-bit samples while the whole clip holds floats, so the two can be
        // close but not equal.
        EXPECT_LT(worst, 2e-3);
        EXPECT_GT(loudest, 0.3); // the sound is there, not two silences agreeing
    }
}

// A stream whose data breaks off in the middle plays what it can, then silence, and keeps its time:
// the voice still ends when the stated length has played.
TEST(AudioClip, DamagedStreamPlaysOnInTime) {
    auto bytes = ReadBytes(Fixtures + "/long-stereo.ogg");
    // Overwrites the middle third only. The beginning stays intact, so Stream can still open the
    // clip and the damage is met during playback.
    std::fill(bytes.begin() + bytes.size() / 3, bytes.begin() + bytes.size() * 2 / 3, 0x5A);
    std::string error;
    auto clip = AudioClip::Stream(std::move(bytes), "damaged", error);
    ASSERT_TRUE(clip) << error;
    Mixer mixer(48000);
    HeadlessAudio out(mixer);
    MixerSource source(mixer);
    source.SetClip(clip);
    source.Play();
    // Stops 0.1 seconds before the stated end, then goes 0.1 past it, so ending early and ending
    // late both fail.
    out.Advance(clip->Length() - 0.1);
    EXPECT_TRUE(source.IsPlaying());
    out.Advance(0.2);
    EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioClip, StreamRefusesWhatItCannotStreamAndKeepsTheBytes) {
    auto ogg = ReadBytes(Fixtures + "/tone-stereo.ogg");
    // Noted before the call, because std::move only permits Stream to take the bytes; on refusal
    // it must leave them, and `ogg` is read again below.
    const auto size = ogg.size();
    std::string error;
    EXPECT_FALSE(AudioClip::Stream(std::move(ogg), "short", error, AudioClip::LongClipSeconds));
    EXPECT_EQ(ogg.size(), size);
    auto wav = ReadBytes(Fixtures + "/tone440-mono-s16.wav");
    EXPECT_FALSE(AudioClip::Stream(std::move(wav), "wav", error));
    std::vector<std::uint8_t> cut(ogg.begin(), ogg.begin() + 100);
    EXPECT_FALSE(AudioClip::Stream(std::move(cut), "cut", error));
    EXPECT_NE(error.find("Ogg Vorbis"), std::string::npos) << error;
}

} // namespace
} // namespace kami
