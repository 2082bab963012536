#include "platform/audio/Mixer.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/MixerSource.h"
#include "tests/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace kami {
namespace {

using test::Constant;
using test::Sine;

constexpr double Frame = 1.0 / 60.0;

void Frames(HeadlessAudio& out, int frames) {
    for (int i = 0; i < frames; ++i)
        out.Advance(Frame);
}

std::vector<float> LastOutput(const MixerSource& s, std::size_t n, int channel = 0) {
    std::vector<float> v(n);
    s.OutputSamples(v, channel);
    return v;
}

struct PitchCase {
    int outputRate;
    int clipRate;
    float pitch;
    double toneHz;
};

TEST(Mixer, PitchScalesFrequencyInOutputAndSpectrum) {
    const PitchCase cases[] = {
        {48000, 44100, 2.0f, 440}, // the game's music: pitch 2.0 is its normal pitch
        {44100, 44100, 2.0f, 440}, // a device that insists on 44.1 kHz
        {48000, 22050, 1.0f, 440}, {48000, 44100, 0.5f, 440},
        {48000, 48000, 3.0f, 440}, {48000, 384000, 3.0f, 440}, // a step beyond the prepared filter banks
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.clipRate << " Hz clip at pitch " << c.pitch << " to " << c.outputRate);
        Mixer mixer(c.outputRate);
        HeadlessAudio out(mixer);
        MixerSource source(mixer);
        source.SetClip(Sine(c.toneHz, c.clipRate, 1.0));
        source.SetLoop(true);
        source.SetPitch(c.pitch);
        source.Play();
        Frames(out, 30);

        const double expected = c.toneHz * c.pitch;
        auto samples = LastOutput(source, 4096);
        EXPECT_NEAR(test::ZeroCrossingHz(samples, c.outputRate), expected, expected * 0.002);
        EXPECT_NEAR(test::MaxAbs(samples), 0.7071f, 0.005f); // a mono clip is centre-panned

        std::vector<float> spectrum(4096);
        source.Spectrum(spectrum, 0);
        const auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
        const double binHz = c.outputRate / 2.0 / spectrum.size();
        EXPECT_NEAR(peak * binHz, expected, binHz);
    }
}

TEST(Mixer, FastPlaybackRemovesWhatWouldAlias) {
    // At pitch 2.0 a 15 kHz partial lands at 30 kHz, above what 48 kHz can carry; it must vanish
    // rather than fold back to 18 kHz. Partials that still fit pass unchanged.
    struct {
        double toneHz;
        double minRms, maxRms;
    } cases[] = {{5000, 0.49, 0.51}, {8000, 0.49, 0.51}, {15000, 0.0, 0.5 * 0.001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toneHz);
        Mixer mixer;
        HeadlessAudio out(mixer);
        MixerSource source(mixer);
        source.SetClip(Sine(c.toneHz, 44100, 1.0));
        source.SetLoop(true);
        source.SetPitch(2.0f);
        source.Play();
        Frames(out, 30);
        const double rms = test::Rms(LastOutput(source, 8192));
        EXPECT_GE(rms, c.minRms);
        EXPECT_LE(rms, c.maxRms);
    }
}

TEST(Mixer, OneShotsOverlapFollowTheSourceAndKeepItPlaying) {
    Mixer mixer;
    HeadlessAudio out(mixer);
    MixerSource source(mixer);
    source.SetVolume(0.8f);
    const auto shortClip = Constant(0.25f, 48000, 0.1);
    const auto longClip = Constant(0.5f, 48000, 0.3);

    source.PlayOnce(shortClip);
    out.MixFrames(2400); // 0.05 s
    source.PlayOnce(longClip, 0.5f);
    out.MixFrames(480);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(LastOutput(source, 1)[0], 0.8f * (0.25f + 0.5f * 0.5f), 1e-6);

    // Volume changes reach the one-shots already sounding.
    source.SetVolume(0.4f);
    out.MixFrames(480);
    EXPECT_NEAR(LastOutput(source, 1)[0], 0.4f * (0.25f + 0.5f * 0.5f), 1e-6);

    out.MixFrames(2400); // the short one has ended, the long one goes on
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(LastOutput(source, 1)[0], 0.4f * 0.5f * 0.5f, 1e-6);

    // So do pitch changes: the long clip is 3360 of 14400 frames in; at 2.0 the rest takes 5520.
    source.SetPitch(2.0f);
    out.MixFrames(5519);
    EXPECT_TRUE(source.IsPlaying());
    out.MixFrames(1);
    EXPECT_FALSE(source.IsPlaying());
}

TEST(Mixer, PauseFreezesThePositionAndUnPauseGoesOn) {
    Mixer mixer;
    HeadlessAudio out(mixer);
    MixerSource source(mixer);
    source.SetClip(Sine(440, 48000, 1.0, 1.0f, 2));
    source.PlayOnce(Constant(0.1f, 48000, 0.5));
    source.Play();
    Frames(out, 15);
    EXPECT_DOUBLE_EQ(source.Position(), 0.25);

    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    Frames(out, 30);
    EXPECT_DOUBLE_EQ(source.Position(), 0.25);
    EXPECT_EQ(test::MaxAbs(LastOutput(source, 4096)), 0.0f);
    EXPECT_FALSE(source.IsPlaying());

    source.Resume();
    EXPECT_TRUE(source.IsPlaying());
    out.MixFrames(1);
    // The clip resumes on the very sample after the one it paused on, the one-shot with it.
    const float expected = static_cast<float>(std::sin(2 * test::Pi * 440 * 12000 / 48000.0)) + 0.1f;
    EXPECT_NEAR(LastOutput(source, 1)[0], expected, 1e-6);
    Frames(out, 15);
    EXPECT_NEAR(source.Position(), 0.5 + 1 / 48000.0, 1e-9);
}

TEST(Mixer, MuteSilencesWithoutStopping) {
    Mixer mixer;
    HeadlessAudio out(mixer);
    out.SetRecording(true);
    MixerSource source(mixer);
    const auto clip = Sine(440, 48000, 0.5, 1.0f, 2);
    source.SetClip(clip);
    source.Play();
    source.SetMute(true);
    Frames(out, 15);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_DOUBLE_EQ(source.Position(), 0.25);
    EXPECT_EQ(test::MaxAbs(LastOutput(source, 4096)), 0.0f);
    EXPECT_EQ(test::MaxAbs(out.Recorded()), 0.0f);

    source.SetMute(false);
    out.MixFrames(1);
    EXPECT_NEAR(LastOutput(source, 1)[0], clip->Samples()[12000 * 2], 1e-6);

    // A muted clip still ends when its time is up.
    source.SetMute(true);
    Frames(out, 15);
    EXPECT_FALSE(source.IsPlaying());
}

TEST(Mixer, LoopingWrapsAndAOneOffClipEnds) {
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        Mixer mixer;
        HeadlessAudio out(mixer);
        MixerSource source(mixer);
        // 0.1 s holding exactly 50 cycles, so a looped copy continues the sine seamlessly.
        source.SetClip(Sine(500, 48000, 0.1, 1.0f, 2));
        source.SetLoop(loop);
        source.Play();
        Frames(out, 15); // 0.25 s: two and a half passes
        EXPECT_EQ(source.IsPlaying(), loop);
        EXPECT_NEAR(source.Position(), loop ? 0.05 : 0.0, 1e-9);
        if (loop) {
            auto samples = LastOutput(source, 9600);
            for (std::size_t i = 0; i < samples.size(); i += 37)
                ASSERT_NEAR(samples[i], std::sin(2 * test::Pi * 500 * (12000 - 9600 + double(i)) / 48000),
                            1e-5)
                    << i;
        } else {
            EXPECT_EQ(test::MaxAbs(LastOutput(source, 12000 - 4800)), 0.0f);
        }
    }
}

TEST(Mixer, PlayRestartsAndStopEndsEveryVoice) {
    Mixer mixer;
    HeadlessAudio out(mixer);
    MixerSource source(mixer);
    source.SetClip(Constant(0.5f, 48000, 1.0));
    source.Play();
    Frames(out, 30);
    source.Play();
    EXPECT_EQ(source.Position(), 0.0);
    out.MixFrames(480);
    EXPECT_DOUBLE_EQ(source.Position(), 0.01);

    source.PlayOnce(Constant(0.25f, 48000, 1.0));
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Position(), 0.0);
    out.MixFrames(480);
    EXPECT_EQ(LastOutput(source, 1)[0], 0.0f);

    // A paused source that is played again starts over, unpaused.
    source.Play();
    source.Pause();
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
}

TEST(Mixer, MasterVolumeInDecibelsLeavesSourceAnalysisAlone) {
    struct {
        float decibels;
        float gain;
    } cases[] = {{0.0f, 1.0f},    {-6.0206f, 0.5f}, {6.0206f, 2.0f},
                 {-40.0f, 0.01f}, {-80.0f, 0.0f},   {-200.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decibels);
        Mixer mixer;
        HeadlessAudio out(mixer);
        out.SetRecording(true);
        MixerSource source(mixer);
        source.SetClip(Constant(0.25f, 48000, 1.0));
        source.Play();
        mixer.SetMasterVolume(c.decibels);
        out.MixFrames(100);
        EXPECT_NEAR(out.Recorded().back(), 0.25f * c.gain, 1e-6);
        // What the source reports is what it played before the master gain: at -80 dB the speakers
        // are silent and a pitch tracker still hears it.
        EXPECT_NEAR(LastOutput(source, 1)[0], 0.25f, 1e-6);
    }
}

// A group silenced for analysis takes out its own sources only; the rest of the game is heard
// at the master's gain, and every source still reports what it played.
TEST(Mixer, AGroupsGainAppliesToItsSourcesOnly) {
    Mixer mixer;
    HeadlessAudio out(mixer);
    out.SetRecording(true);
    MixerSource heard(mixer), listened(mixer);
    listened.SetGroup(mixer.Group("analysis"));
    heard.SetClip(Constant(0.25f, 48000, 1.0));
    listened.SetClip(Constant(0.5f, 48000, 1.0));
    heard.Play();
    listened.Play();
    struct {
        float groupDecibels, masterDecibels, expected;
    } cases[] = {
        {0.0f, 0.0f, 0.75f}, {-80.0f, 0.0f, 0.25f}, {-6.0206f, -6.0206f, 0.25f}, {-80.0f, -80.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.groupDecibels << " dB in the group, " << c.masterDecibels << " dB master");
        mixer.SetGroupVolume("analysis", c.groupDecibels);
        mixer.SetMasterVolume(c.masterDecibels);
        out.MixFrames(100);
        EXPECT_NEAR(out.Recorded().back(), c.expected, 1e-6);
        EXPECT_NEAR(LastOutput(listened, 1)[0], 0.5f, 1e-6);
        EXPECT_FLOAT_EQ(mixer.GroupVolume("analysis"), std::max(c.groupDecibels, Mixer::SilentDecibels));
    }
    // Names find their group again; an empty name is the mix itself; when every group is taken,
    // a new name plays into the mix.
    EXPECT_EQ(mixer.Group("analysis"), listened.Group());
    EXPECT_EQ(mixer.Group(""), 0);
    for (int g = 2; g < Mixer::MaxGroups; ++g)
        EXPECT_EQ(mixer.Group("group " + std::to_string(g)), g);
    EXPECT_EQ(mixer.Group("one too many"), 0);
    EXPECT_FLOAT_EQ(mixer.GroupVolume("never made"), 0.0f);
}

TEST(Mixer, HeadlessMixesExactlyTheGameTime) {
    struct {
        int rate;
        double frameTime;
        int frames;
        std::int64_t expected;
    } cases[] = {{48000, 1.0 / 60, 60, 48000},     {48000, 1.0 / 60, 3600, 2880000},
                 {48000, 1.0 / 144, 144, 48000},   {44100, 1.0 / 60, 60, 44100},
                 {44100, 1.0 / 144, 1440, 441000}, {48000, 0.0, 10, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.frames << " frames of " << c.frameTime);
        Mixer mixer(c.rate);
        HeadlessAudio out(mixer);
        for (int i = 0; i < c.frames; ++i)
            out.Advance(c.frameTime);
        EXPECT_EQ(out.FramesMixed(), c.expected);
    }
}

TEST(Mixer, SourceOutlivingItsMixerStaysSafe) {
    auto mixer = std::make_unique<Mixer>();
    MixerSource source(*mixer);
    source.SetClip(Constant(0.5f, 48000, 1.0));
    source.Play();
    mixer.reset();
    source.SetPitch(2.0f);
    EXPECT_TRUE(source.IsPlaying()); // nothing advances it any more
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
}

} // namespace
} // namespace kami
