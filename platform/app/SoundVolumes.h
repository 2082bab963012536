#pragma once

namespace kami {

class Mixer;

// The player's music and sound volumes, in percent, kept with the preferences. Sources playing
// into the mixer group "music" follow the one, those in "sounds" the other.
struct SoundVolumes {
    static constexpr int kDefault = 100;
    static constexpr const char* musicGroup = "music";
    static constexpr const char* soundsGroup = "sounds";

    int music = kDefault;
    int sounds = kDefault;

    // The stored volumes; one outside 0..100 falls back to the default, with a warning.
    [[nodiscard]] static SoundVolumes Load();
    void Store() const;
    // Sets the two groups of `mixer` (0 % is silence).
    void ApplyTo(Mixer& mixer) const;
    // Stores the volumes and applies them to the running game's mixer, if there is one.
    void Use() const;
    // The mixer's gain for a volume in percent, in decibels.
    [[nodiscard]] static float Decibels(int percent);
};

} // namespace kami
