/*
 * Drives AudioSource through a real Engine and AudioSystem, stepping game time in sixtieths of a
 * second and reading back position, state and output. The tests cover a screen change, fields
 * written directly by game code, disabling, and one-shots. Since changes are followed by engine
 * steps before their effect is measured, the step counts set the expected positions.
 */
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/content/Assets.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kami;

namespace {

std::shared_ptr<AudioClipAsset> Tone(double seconds, double hz = 440) {
    const int rate = 48000;
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    auto asset = std::make_shared<AudioClipAsset>();
    asset->clip = AudioClip::FromSamples(std::move(samples), 1, rate, "tone");
    return asset;
}

TEST(AudioSource, MusicOnASurvivingNodeKeepsPlayingThroughAScreenChange) {
    Engine engine;
    AudioSystem audio(engine, false);
    // Builds one root named after the screen with its own AudioSource, so each screen brings a
    // source that goes away with it.
    engine.SetScreenBuilder([](std::string_view name, std::string&) {
        std::vector<std::unique_ptr<Node>> roots;
        roots.push_back(std::make_unique<Node>(std::string(name)));
        roots.back()->AddComponent<AudioSource>();
        return roots;
    });
    ASSERT_TRUE(engine.ShowScreen("First"));
    Node* music = engine.CreateRoot("Music");
    engine.DontDestroyOnLoad(music);
    auto* source = music->AddComponent<AudioSource>();
    source->clip = Tone(10);
    source->loop = true;
    source->pitch = 2.0f;
    source->Play();
    // Valid only until the screen change; after that /First is gone, and this pointer with it.
    auto* doomed = engine.Find("/First")->GetComponent<AudioSource>();
    doomed->clip = Tone(10, 220);
    doomed->Play();

    for (int i = 0; i < 30; ++i)
        engine.Step(1.0 / 60);
    const double before = source->time();
    EXPECT_NEAR(before, 1.0, 0.01) << "half a second of game time at pitch 2 is a second of the clip";
    engine.LoadScreen("Second");
    for (int i = 0; i < 30; ++i)
        engine.Step(1.0 / 60);
    EXPECT_TRUE(source->isPlaying());
    // A full second of steps at pitch 2, with the change halfway, so a restart or a gap would
    // leave it short of 2.
    EXPECT_NEAR(source->time(), 2.0, 0.01);
    EXPECT_EQ(engine.Find("/First"), nullptr);
}

TEST(AudioSource, DesignerFieldsChangedByCodeTakeEffectAndDisablePausesInPlace) {
    Engine engine;
    AudioSystem audio(engine, false);
    Node* n = engine.CreateRoot("Sfx");
    auto* source = n->AddComponent<AudioSource>();
    source->clip = Tone(1);
    source->Play();
    for (int i = 0; i < 6; ++i)
        engine.Step(1.0 / 60);
    source->volume = 0; // a fade written straight into the field, as game code does
    EXPECT_TRUE(source->isPlaying());
    std::vector<float> out(256);
    // Lets output be mixed at the new volume before it is read back.
    for (int i = 0; i < 2; ++i)
        engine.Step(1.0 / 60);
    source->GetOutputData(out, 0);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_EQ(peak, 0.0f);

    const double at = source->time();
    source->SetEnabled(false);
    for (int i = 0; i < 10; ++i)
        engine.Step(1.0 / 60);
    EXPECT_NEAR(source->time(), at, 1e-9);
    source->SetEnabled(true);
    for (int i = 0; i < 6; ++i)
        engine.Step(1.0 / 60);
    // Six steps are 0.1 seconds; the limit leaves a little room.
    EXPECT_GT(source->time(), at + 0.09);

    auto shot = Tone(0.2);
    // Ends the main clip, so isPlaying now answers for the one-shot alone.
    source->Stop();
    source->PlayOneShot(shot);
    EXPECT_TRUE(source->isPlaying());
    // 15 steps are 0.25 seconds, just past the 0.2-second shot.
    for (int i = 0; i < 15; ++i)
        engine.Step(1.0 / 60);
    EXPECT_FALSE(source->isPlaying());
}

} // namespace
