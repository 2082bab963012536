/*
 * Runs AudioDevice against SDL's dummy driver and against a driver name that doesn't exist, and
 * checks who moves the sources on. With a device, its own thread pulls the mix and Advance leaves
 * the sources alone; without one, Advance moves them by game time. DriverOverride has to be
 * created before the AudioDevice, since SDL reads the driver's name when audio starts.
 */
#include "platform/audio/AudioDevice.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/MixerSource.h"
#include "tests/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kami {
namespace {

// Each test runs in its own process under ctest; the driver is still put back for direct runs.
class DriverOverride {
public:
    explicit DriverOverride(const char* driver) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) previous = old;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~DriverOverride() {
        // An unset variable and an empty one both end up unset.
        if (previous.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    }

private:
    std::string previous;
};

TEST(AudioDevice, OpensTheDummyDriverAndPullsTheMix) {
    DriverOverride driver("dummy");
    Mixer mixer;
    MixerSource source(mixer);
    source.SetClip(test::Sine(440, 44100, 1.0));
    source.SetLoop(true);
    source.Play();
    // Declared last and so destroyed first, while the mixer and source it pulls from still exist.
    AudioDevice device(mixer);
    ASSERT_TRUE(device.HasDevice());
    EXPECT_EQ(device.Driver(), "dummy");
    EXPECT_EQ(mixer.SampleRate(), 48000);

    // The device's own thread mixes; game time does not.
    device.Advance(10.0);
    // One limit shared by both waits, so a device that never pulls fails the test instead of
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (source.Position() == 0.0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(source.Position(), 0.0);
    EXPECT_LT(source.Position(), 1.0);
    // Starts silent, so the loop reads at least once. 1024 samples at 48 kHz hold about nine
    // cycles of 440 Hz, enough to include a peak.
    std::vector<float> samples(1024);
    while (test::MaxAbs(samples) == 0.0f && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        source.OutputSamples(samples, 0);
    }
    EXPECT_NEAR(test::MaxAbs(samples), 0.7071f, 0.01f);
}

TEST(AudioDevice, WithoutADeviceSaysSoOnceAndKeepsTime) {
    DriverOverride driver("no-such-driver");
    test::LogCapture log;
    Mixer mixer;
    MixerSource source(mixer);
    source.SetClip(test::Sine(440, 48000, 1.0));
    source.Play();
    AudioDevice device(mixer);
    EXPECT_FALSE(device.HasDevice());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("no sound device"), std::string::npos) << log.Lines()[0];
    // The failed attempt must not leave SDL's audio subsystem running.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    // Sources still move with the game, so a clip ends when it would have with sound.
    for (int i = 0; i < 30; ++i)
        device.Advance(1.0 / 60);
    EXPECT_DOUBLE_EQ(source.Position(), 0.5);
    for (int i = 0; i < 30; ++i)
        device.Advance(1.0 / 60);
    EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioDevice, HeadlessNeverTouchesTheSoundSystem) {
    Mixer mixer;
    HeadlessAudio out(mixer);
    MixerSource source(mixer);
    source.SetClip(test::Sine(440, 48000, 1.0));
    source.Play();
    out.Advance(0.5);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

} // namespace
} // namespace kami
