// The rendered music and effects in the content folder, read back as the game reads them: each
// must still match its score (an edited score that was not rendered again shows up here), loop
// cleanly where it loops, and keep its level and length.

#include "tests/synth/SynthTestSupport.h"
#include "tools/synth/Renderer.h"
#include "tools/synth/ScoreParser.h"

#include <gtest/gtest.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

namespace kami::synth {
namespace {

namespace fs = std::filesystem;

const fs::path Content = SYNTH_AUDIO_CONTENT;

struct VorbisCloser {
    void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};
using Vorbis = std::unique_ptr<stb_vorbis, VorbisCloser>;

Vorbis Open(const fs::path& path) {
    int error = 0;
    return Vorbis(stb_vorbis_open_filename(path.c_str(), &error, nullptr));
}

std::vector<float> Read(stb_vorbis* v, int channels, std::size_t frames) {
    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    std::size_t got = 0;
    while (got < frames) {
        const int n = stb_vorbis_get_samples_float_interleaved(v, channels, out.data() + got * channels,
                                                               static_cast<int>((frames - got) * channels));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got * static_cast<std::size_t>(channels));
    return out;
}

Score Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto result = ParseScore(text, path.string());
    EXPECT_TRUE(result.score) << result.error;
    return result.score ? *result.score : Score{};
}

std::set<std::string> Stems(const fs::path& dir, const char* extension) {
    std::set<std::string> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == extension) out.insert(e.path().stem().string());
    return out;
}

TEST(RenderedAudio, EveryClipTheGameNamesIsThereWithItsScore) {
    const std::set<std::string> music = {"OrvantaTheme", "SillyFriends", "Danger",    "Creepy",
                                         "SadSong",      "PitySong",     "StartTheme"};
    const std::set<std::string> effects = {"Reward",    "NewClue",          "AddToBag", "LevelEnd",
                                           "WrongMove", "KamishiabaiClick", "Swoosh",   "TypeBlip"};
    const auto musicScores = Stems(Content / "scores/music", ".score");
    const auto effectScores = Stems(Content / "scores/sfx", ".score");
    for (const auto& name : music) {
        EXPECT_TRUE(musicScores.count(name)) << name;
        EXPECT_TRUE(fs::exists(Content / "music" / (name + ".ogg"))) << name;
    }
    for (const auto& name : effects) {
        EXPECT_TRUE(effectScores.count(name)) << name;
        EXPECT_TRUE(fs::exists(Content / "sfx" / (name + ".ogg"))) << name;
    }
    // Nothing rendered without a score to make it again from.
    EXPECT_EQ(Stems(Content / "music", ".ogg"), musicScores);
    EXPECT_EQ(Stems(Content / "sfx", ".ogg"), effectScores);
}

TEST(RenderedAudio, MusicMatchesItsScoreAndLoopsWithoutAClick) {
    for (const auto& name : Stems(Content / "scores/music", ".score")) {
        SCOPED_TRACE(name);
        const Score score = Load(Content / "scores/music" / (name + ".score"));
        auto v = Open(Content / "music" / (name + ".ogg"));
        ASSERT_TRUE(v);
        const stb_vorbis_info info = stb_vorbis_get_info(v.get());
        EXPECT_EQ(static_cast<int>(info.sample_rate), score.sampleRate);
        EXPECT_EQ(info.channels, score.channels);
        const std::size_t frames = stb_vorbis_stream_length_in_samples(v.get());
        EXPECT_EQ(frames, ScoreFrames(score));
        // At least half a minute as the game plays it.
        EXPECT_GE(frames / (score.sampleRate * score.pitch), 30.0);
        if (!score.loop) continue;

        // The seam, read as the game's looping voice reads it: the last samples, then the first.
        const std::size_t window = 4096;
        const auto head = Read(v.get(), info.channels, window);
        ASSERT_TRUE(stb_vorbis_seek(v.get(), static_cast<unsigned>(frames - window)));
        const auto tail = Read(v.get(), info.channels, window);
        ASSERT_EQ(tail.size(), window * info.channels);
        std::vector<float> seam(tail);
        seam.insert(seam.end(), head.begin(), head.end());
        for (int c = 0; c < info.channels; ++c) {
            auto x = test::Channel(seam, info.channels, c);
            // Rotate so the join sits at the wrap-around the helpers inspect.
            std::rotate(x.begin(), x.begin() + window, x.end());
            // The codec knows nothing of the loop and leaves its usual noise on both sides of the
            // join (a note struck on the first beat smears a little into the first samples), so
            // the measure is the jump against the music's level there: a note cut off at the
            // end jumps by a good part of it, a join that flows by a few per cent.
            EXPECT_LE(test::JoinStep(x), 0.1f * test::Peak(x)) << "channel " << c;
        }
        // The first play starts from silence, and the loop comes round through it.
        for (int c = 0; c < info.channels; ++c) {
            EXPECT_LT(std::abs(head[c]), 0.05f) << "first sample, channel " << c;
            EXPECT_LT(std::abs(tail[tail.size() - info.channels + c]), 0.05f) << "last sample, channel " << c;
        }

        // The level at the seam: the music must not die away before it comes round. Just before
        // the seam it is no quieter than just before the quietest bar line inside the loop.
        ASSERT_GT(score.bar, 0.0) << "a loop says its bar";
        ASSERT_TRUE(stb_vorbis_seek_start(v.get()));
        const auto all = Read(v.get(), info.channels, frames);
        ASSERT_EQ(all.size(), frames * info.channels);
        const double perBeat = score.BeatSeconds() * score.pitch * score.sampleRate;
        const auto span = static_cast<std::size_t>(perBeat / 16);
        auto before = [&](std::size_t at) { // level of the window that ends at frame `at`
            double sum = 0.0;
            for (std::size_t i = at - span; i < at; ++i)
                for (int c = 0; c < info.channels; ++c) {
                    const double s = all[i * info.channels + c];
                    sum += s * s;
                }
            return test::Decibels(std::sqrt(sum / static_cast<double>(span * info.channels)));
        };
        double quietestBar = 0.0;
        const int bars = static_cast<int>(std::lround(score.length / score.bar));
        for (int b = 1; b < bars; ++b)
            quietestBar = std::min(quietestBar,
                                   before(static_cast<std::size_t>(std::llround(b * score.bar * perBeat))));
        EXPECT_GE(before(frames), quietestBar - 3.0) << "the end fades out where the loop comes round";
    }
}

TEST(RenderedAudio, EffectsAreShortCleanAndAtLevel) {
    for (const auto& name : Stems(Content / "scores/sfx", ".score")) {
        SCOPED_TRACE(name);
        const Score score = Load(Content / "scores/sfx" / (name + ".score"));
        EXPECT_FALSE(score.loop);
        auto v = Open(Content / "sfx" / (name + ".ogg"));
        ASSERT_TRUE(v);
        const stb_vorbis_info info = stb_vorbis_get_info(v.get());
        EXPECT_EQ(static_cast<int>(info.sample_rate), score.sampleRate);
        EXPECT_EQ(info.channels, score.channels);
        const std::size_t frames = stb_vorbis_stream_length_in_samples(v.get());
        EXPECT_EQ(frames, ScoreFrames(score));
        EXPECT_LT(static_cast<double>(frames) / score.sampleRate, 1.0);

        const auto samples = Read(v.get(), info.channels, frames);
        ASSERT_EQ(samples.size(), frames * info.channels);
        // Lossy coding moves the peak a little either way.
        EXPECT_NEAR(test::Decibels(test::Peak(samples)), score.peak, 1.0);
        EXPECT_LE(score.peak, -3.0);
        // Still what the score renders: a score changed and not rendered again shows up here.
        const auto rendered = RenderScore(score).samples;
        ASSERT_EQ(rendered.size(), samples.size());
        double cross = 0.0, energyA = 0.0, energyB = 0.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            cross += static_cast<double>(samples[i]) * rendered[i];
            energyA += static_cast<double>(samples[i]) * samples[i];
            energyB += static_cast<double>(rendered[i]) * rendered[i];
        }
        EXPECT_GT(cross / std::sqrt(energyA * energyB), 0.97);
        // A clean start: it rises out of silence, and it ends in silence.
        EXPECT_LT(test::Peak({samples.begin(), samples.begin() + info.channels * 8}), 0.02f);
        EXPECT_LT(test::Peak({samples.end() - info.channels * 8, samples.end()}), 0.02f);
    }
}

} // namespace
} // namespace kami::synth
