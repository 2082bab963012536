#include "tests/synth/SynthTestSupport.h"
#include "tools/synth/Renderer.h"
#include "tools/synth/ScoreParser.h"
#include "tools/synth/Wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace kami::synth {
namespace {

using test::Channel;
using test::Peak;

Score Parse(const std::string& text) {
    auto result = ParseScore(text, "test.score");
    EXPECT_TRUE(result.score) << result.error;
    return result.score ? *result.score : Score{};
}

// Every kind of instrument, reverb, patterns and chords: a little of everything the renderer does.
const char* const Ensemble = R"(
rate 11025
pitch 2
tempo 240
length 8
loop
seed 5
reverb 0.3 room 0.7
instrument koto pluck pan -0.4 hold 2
instrument fue flute pan 0.4 vibrato 0.3 gain 0.5
instrument box musicbox
instrument taiko drum
instrument ki clapper
instrument wind noise glide 12
pattern Up: d4:1/2 f4 a4 d5
at 0 koto x2: Up c5+e5:1 a4:1
at 0 fue: a4:2 g4 f4 e4:1 d4:1
at 0 taiko x2: x:1 x:1/2 x:1/2@0.6 x:2
at 4 box: d6:1/2 a5 f5 d5
at 6 wind: x:1
at 7 ki: x:1/4 x:1/4
)";

TEST(SynthRender, SameScoreSameBytesAndSeedMatters) {
    const Score score = Parse(Ensemble);
    const auto first = EncodeWav(RenderScore(score));
    const auto again = EncodeWav(RenderScore(Parse(Ensemble)));
    EXPECT_EQ(first, again);

    Score reseeded = score;
    reseeded.seed = 6;
    EXPECT_NE(EncodeWav(RenderScore(reseeded)), first);

    // The committed renders can only be made again if the bytes stay the same from one build and
    // machine to the next. A deliberate change of the sound changes this value: render the
    // content again (tools/synth/render-all) and put the new value here.
    std::uint64_t hash = 14695981039346656037ULL;
    for (auto b : first)
        hash = (hash ^ b) * 1099511628211ULL;
    EXPECT_EQ(hash, 9044398388081740366ULL) << "FNV-1a of the rendered WAV";
}

TEST(SynthRender, FileRateLengthAndPeak) {
    // 8 beats at 240 per minute last 2 s as heard; at pitch 2 the file holds 4 s at its own rate.
    Score score = Parse(Ensemble);
    auto audio = RenderScore(score);
    EXPECT_EQ(audio.sampleRate, 11025);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_EQ(audio.Frames(), 4u * 11025u);
    EXPECT_EQ(audio.Frames(), ScoreFrames(score));

    for (double peak : {-3.0, -12.0}) {
        score.peak = peak;
        EXPECT_NEAR(test::Decibels(Peak(RenderScore(score).samples)), peak, 0.01);
    }
}

TEST(SynthRender, LoopEndFlowsIntoItsStart) {
    // A long note struck just before the end, with reverb: its ring-out must sound from the start.
    const Score score = Parse(R"(
rate 44100
tempo 60
length 2
loop
reverb 0.1 room 0.8
instrument koto pluck decay 3 hold 3
instrument box musicbox decay 2
at 1.5 koto: a3:1/2
at 1.75 box: e5:1/4
)");
    const auto audio = RenderScore(score);
    for (int c = 0; c < 2; ++c) {
        const auto x = Channel(audio.samples, 2, c);
        EXPECT_GT(Peak({x.begin(), x.begin() + 2205}), 0.15f * Peak(x))
            << "the start should still hear the notes";
        EXPECT_LE(test::JoinKink(x), 3.0f * test::KinkNearJoin(x, 2000)) << "channel " << c;
    }
}

// A low note rings over the end of a loop, so the circle is loud at its first beat; the file
// begins a little before that beat, where the sound crosses silence, and still flows round.
TEST(SynthRender, ALoopBeginsAtSilenceJustBeforeItsFirstBeat) {
    const Score score = Parse(R"(
rate 44100
channels 1
tempo 60
length 2
loop
reverb 0
instrument koto pluck decay 4 hold 3
instrument ki clapper
at 1 koto: a2:2
at 0 ki: x:1/4
)");
    const auto audio = RenderScore(score);
    const auto& x = audio.samples;
    ASSERT_EQ(x.size(), ScoreFrames(score)) << "as long as the loop";
    const float peak = Peak(x);
    EXPECT_LT(std::abs(x.front()), 0.02f * peak) << "the first play starts from silence";
    EXPECT_LT(std::abs(x.back()), 0.05f * peak);
    EXPECT_LE(test::JoinKink(x), 3.0f * test::KinkNearJoin(x, 2000)) << "and the end flows into it";
    // Begun at most 8 ms early, and nothing of the first beat's clap cut: its loudest sample lies
    // within the first 8 ms after the file's start plus the clap's own rise.
    const auto first = std::max_element(x.begin(), x.begin() + 4410,
                                        [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_GT(first - x.begin(), 0);
    EXPECT_LT(first - x.begin(), 353 + 441);
    // A loop that is silent where it meets itself is not moved at all.
    const auto quiet = RenderScore(Parse(R"(
rate 44100
channels 1
tempo 60
length 2
loop
reverb 0
instrument ki clapper
at 0.5 ki: x:1/4
)"));
    EXPECT_EQ(quiet.samples.front(), 0.0f);
    const auto onset =
        std::find_if(quiet.samples.begin(), quiet.samples.end(), [](float v) { return v != 0.0f; });
    EXPECT_NEAR(static_cast<double>(onset - quiet.samples.begin()), 22050.0, 2.0) << "the clap at beat 0.5";
}

TEST(SynthRender, SoundThatDoesNotLoopStartsAndEndsInSilence) {
    const auto audio = RenderScore(Parse(R"(
rate 44100
channels 1
tail 0.1
instrument ki clapper
instrument taiko drum
at 0 ki: x:1/4 x:1/4
at 0 taiko: x:1/2
)"));
    ASSERT_EQ(audio.channels, 1);
    EXPECT_EQ(audio.samples.front(), 0.0f);
    EXPECT_NEAR(audio.samples.back(), 0.0f, 1e-4f);
    // The first sample after the onset ramp is no louder than a smooth rise allows.
    for (std::size_t i = 1; i < 20; ++i)
        EXPECT_LT(std::abs(audio.samples[i]), 0.05f * i) << i;
}

// Period of `x` near `expected` samples: the lag of the strongest autocorrelation, refined by a
// parabola through its neighbours.
double MeasuredPeriod(const std::vector<float>& x, double expected) {
    const auto lo = static_cast<std::size_t>(expected * 0.75),
               hi = static_cast<std::size_t>(expected * 1.25) + 1;
    const std::size_t window = x.size() - hi - 1;
    auto correlation = [&](std::size_t lag) {
        double s = 0.0;
        for (std::size_t i = 0; i < window; ++i)
            s += static_cast<double>(x[i]) * x[i + lag];
        return s;
    };
    std::size_t best = lo;
    double bestValue = correlation(lo);
    for (std::size_t lag = lo + 1; lag <= hi; ++lag)
        if (double v = correlation(lag); v > bestValue) {
            bestValue = v;
            best = lag;
        }
    const double a = correlation(best - 1), b = bestValue, c = correlation(best + 1);
    return static_cast<double>(best) + 0.5 * (a - c) / (a - 2.0 * b + c);
}

TEST(SynthRender, NotesAreInTune) {
    struct Case {
        const char* kind;
        const char* note;
        double heardHz;
        double pitch;
        int rate;
    };
    const Case cases[] = {
        {"pluck", "e2", 82.4069, 1.0, 44100},  {"pluck", "a3", 220.0, 1.0, 44100},
        {"pluck", "c6", 1046.502, 1.0, 44100}, {"pluck", "a4", 440.0, 2.0, 22050},
        {"flute", "a4", 440.0, 2.0, 22050},    {"flute", "g5", 783.9909, 1.0, 44100},
        {"musicbox", "a5", 880.0, 1.0, 44100}, {"musicbox", "d5", 587.3295, 2.0, 22050},
    };
    for (const auto& c : cases) {
        const std::string text = "rate " + std::to_string(c.rate) + "\npitch " + std::to_string(c.pitch) +
                                 "\nchannels 1\nreverb 0\ninstrument v " + c.kind +
                                 " vibrato 0 breath 0\nat 0 v: " + c.note + ":1\n";
        const auto audio = RenderScore(Parse(text));
        // Past the onset, where the flute has settled into pitch.
        const std::vector<float> body(audio.samples.begin() + audio.sampleRate / 4,
                                      audio.samples.begin() + audio.sampleRate / 4 + 8192);
        // In the file the note sounds `pitch` times lower; the game's playback pitch restores it.
        const double expectedPeriod = audio.sampleRate * c.pitch / c.heardHz;
        const double hz = audio.sampleRate / MeasuredPeriod(body, expectedPeriod);
        EXPECT_NEAR(hz, c.heardHz / c.pitch, c.heardHz / c.pitch * 0.003)
            << c.kind << " " << c.note << " at pitch " << c.pitch;
    }
}

TEST(SynthScore, BrokenScoresSayWhereAndWhat) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"instrument k pluck\nat 0 k: q4:1\n", "test.score:2: \"q4:1\" is not a note"},
        {"instrument k pluck\nat 0 k: Verse\n", "test.score:2: unknown pattern \"Verse\""},
        {"at 0 k: c4\n", "test.score:1: unknown instrument \"k\""},
        {"instrument k harp\n", "test.score:1: unknown instrument kind \"harp\""},
        {"instrument k pluck pan 3\nat 0 k: c4\n", "test.score:1: pan 3 is outside -1 .. 1"},
        {"instrument k pluck gain\n", "test.score:1: instrument settings come in pairs"},
        {"tempo fast\n", "test.score:1: tempo: \"fast\" is not a number"},
        {"instrument k pluck\nat 0 k c4\n", "test.score:2: missing ':'"},
        {"length 4\nloop\ninstrument k pluck\nat 3 k: c4:1 d4:1\n", "test.score:4: a note starts at beat 4"},
        {"loop\ninstrument k pluck\nat 0 k: c4\n", "test.score: a loop needs a length"},
        {"rate 22051\npitch 1.5\ninstrument k pluck\nat 0 k: c4\n", "whole number of samples"},
        {"instrument k pluck\n", "the score has no notes"},
        {"  c4 d4\n", "test.score:1: an indented line continues nothing"},
        {"volume 3\n", "test.score:1: unknown statement \"volume\""},
        {"instrument k pluck\nat 0 k: c4:0\n", "note length 0 is outside"},
        {"instrument k pluck\npattern A: c4 c4\npattern B: A*1000\nat 0 k x1000: B\n",
         "test.score:4: more than 200000 notes"},
        {"tempo 10\ninstrument k flute\nat 0 k: c4:1000\n", "test.score: the score lasts 6000 s"},
        {"tempo 60\ninstrument k flute\nat 0 k: c4:100\n", "test.score:3: a note lasts 100 s"},
        {"bar 4\ninstrument k pluck\nat 0 k: c4:1 d4 e4 | f4\n",
         "test.score:3: '|' at beat 3 is 3 beats into a bar of 4"},
    };
    for (const auto& c : cases) {
        const auto result = ParseScore(c.text, "test.score");
        EXPECT_FALSE(result.score) << c.text;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << "got: " << result.error;
    }
}

TEST(SynthScore, TracksPatternsAndContinuationLines) {
    const Score score = Parse(R"(
tempo 120
bar 2
instrument k pluck   # a comment
# a sharp is not a comment: f#4
pattern Two: c4:1/2 f#4
pattern Four: Two*2
at 1 k x2 transpose 12: Four | r:2
   g4+b4:2@0.5
)");
    // (4 notes + rest + a 2-note chord) twice, from beat 1; lengths carry over until changed.
    ASSERT_EQ(score.notes.size(), 12u);
    EXPECT_DOUBLE_EQ(score.notes[0].start, 1.0);
    EXPECT_NEAR(score.notes[0].frequency, 523.2511, 1e-3); // c5 after the octave up
    EXPECT_DOUBLE_EQ(score.notes[3].start, 2.5);
    EXPECT_DOUBLE_EQ(score.notes[4].start, 5.0); // after the rest of 2 beats
    EXPECT_DOUBLE_EQ(score.notes[5].start, 5.0); // chord: same onset
    EXPECT_FLOAT_EQ(score.notes[5].velocity, 0.5f);
    EXPECT_NEAR(score.notes[1].frequency, 739.9888, 1e-3); // f#5
    EXPECT_DOUBLE_EQ(score.notes[6].start, 7.0);           // second time round
    EXPECT_EQ(score.notes[6].line, 8);
}

} // namespace
} // namespace kami::synth
