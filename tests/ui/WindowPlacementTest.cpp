/*
 * Checks that the window placement and the two volumes survive being stored as preferences, and
 * that bad stored values give way to defaults. The fixture points the preferences at a fresh
 * temporary directory for each test. The round trips go through Store, Save, Reload and Load in
 * that order, while the table loops set raw keys and call Load straight away, with no file in
 * between. The volume test also applies what it loaded to a mixer and measures the recorded
 * output.
 */
#include "platform/app/WindowPlacement.h"
#include "platform/app/SoundVolumes.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/MixerSource.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

using namespace kami;

namespace {

class Placement : public ::testing::Test {
protected:
    Placement() {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kamishibai-window-XXXXXX";
        dir = ::mkdtemp(tmpl);
        // The directory has to be set before the reload, which would otherwise read from wherever
        // the preferences pointed before.
        PersistentData::SetDirectory(dir);
        Preferences::Reload();
    }
    ~Placement() override {
        // With an error code passed in, a failed removal is not thrown out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Preferences::Owner prefs;
    std::string dir;
};

TEST_F(Placement, AStoredPlacementComesBackAtTheNextStart) {
    WindowPlacement p;
    // These values all differ from the fallback of 540 × 960, no position and not fullscreen, so a
    // default cannot pass for a restored value.
    p.x = 120, p.y = -40, p.width = 720, p.height = 1280, p.hasPosition = true, p.fullscreen = true;
    p.Store();
    Preferences::Save();
    Preferences::Reload(); // as a new process reads the file
    const WindowPlacement back = WindowPlacement::Load(540, 960);
    EXPECT_EQ(back.x, 120);
    EXPECT_EQ(back.y, -40);
    EXPECT_EQ(back.width, 720);
    EXPECT_EQ(back.height, 1280);
    EXPECT_TRUE(back.hasPosition);
    EXPECT_TRUE(back.fullscreen);
}

TEST_F(Placement, BadStoredValuesFallBackToTheDefaults) {
    struct Case {
        std::map<std::string, int> stored;
        int width, height;
        bool hasPosition, fullscreen;
    };
    // Width and height stand or fall as a pair: width 0 with height 1280 gives 540 × 960, not 540
    // × 1280. The last row shows that a missing position does not spoil a good size or the
    // fullscreen flag.
    const Case cases[] = {
        {{}, 540, 960, false, false}, // nothing stored
        {{{"Window.Width", 0}, {"Window.Height", 1280}}, 540, 960, false, false},
        {{{"Window.Width", 720}, {"Window.Height", 99999}}, 540, 960, false, false},
        {{{"Window.Width", -5}, {"Window.Height", -5}}, 540, 960, false, false},
        {{{"Window.X", 10}}, 540, 960, false, false}, // half a position is none
        {{{"Window.X", 10}, {"Window.Y", 1 << 30}}, 540, 960, false, false},
        {{{"Window.Fullscreen", 7}}, 540, 960, false, false},
        {{{"Window.Fullscreen", 1}, {"Window.Width", 300}, {"Window.Height", 500}}, 300, 500, false, true},
    };
    for (const Case& c : cases) {
        // A row lists just the keys it needs, so keys left from the row before would change its
        // result.
        Preferences::DeleteAll();
        std::string trace;
        for (const auto& [k, v] : c.stored) {
            Preferences::SetInt(k, v);
            trace += k + "=" + std::to_string(v) + " ";
        }
        SCOPED_TRACE(trace);
        const WindowPlacement p = WindowPlacement::Load(540, 960);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.hasPosition, c.hasPosition);
        EXPECT_EQ(p.fullscreen, c.fullscreen);
    }
}

} // namespace

// The music and sound volumes come back at the next start, each turning down its own group only;
// a stored volume outside 0..100 is the default.
TEST_F(Placement, TheTwoVolumesComeBackAndTurnDownTheirOwnGroups) {
    SoundVolumes stored;
    stored.music = 50;
    stored.sounds = 0;
    stored.Store();
    Preferences::Save();
    Preferences::Reload();
    const SoundVolumes back = SoundVolumes::Load();
    EXPECT_EQ(back.music, 50);
    EXPECT_EQ(back.sounds, 0);

    Mixer mixer;
    HeadlessAudio out(mixer);
    out.SetRecording(true);
    MixerSource music(mixer), effect(mixer), other(mixer);
    music.SetGroup(mixer.Group(SoundVolumes::musicGroup));
    effect.SetGroup(mixer.Group(SoundVolumes::soundsGroup));
    auto constant = [](float v) {
        // 96000 samples over 2 channels are 48000 frames, one second at 48000 Hz, so the 100
        // frames mixed below stay well inside the clip.
        return AudioClip::FromSamples(std::vector<float>(96000, v), 2, 48000, "constant");
    };
    music.SetClip(constant(0.4f));
    effect.SetClip(constant(0.2f));
    other.SetClip(constant(0.1f));
    music.Play(), effect.Play(), other.Play();
    back.ApplyTo(mixer);
    // The source without a group keeps its full 0.1, so the last sample should be 0.4 × 0.5 + 0.2
    // × 0 + 0.1 = 0.3.
    out.MixFrames(100);
    EXPECT_NEAR(out.Recorded().back(), 0.4f * 0.5f + 0.1f, 1e-5) << "music at half, sounds silent";

    const struct {
        int music, sounds, wantMusic, wantSounds;
    } cases[] = {
        {100, 100, 100, 100}, {101, -1, 100, 100}, {0, 7, 0, 7}, {-2147483647 - 1, 2147483647, 100, 100}};
    for (const auto& c : cases) {
        Preferences::SetInt("Volume.Music", c.music);
        Preferences::SetInt("Volume.Sounds", c.sounds);
        const SoundVolumes v = SoundVolumes::Load();
        EXPECT_EQ(v.music, c.wantMusic) << c.music;
        EXPECT_EQ(v.sounds, c.wantSounds) << c.sounds;
    }
}
