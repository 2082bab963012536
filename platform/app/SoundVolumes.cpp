/*
 * Loads and stores the two volume percentages and turns them into decibel gains for the mixer's
 * groups; a key that was never stored gives the default without a warning.
 */
#include "platform/app/SoundVolumes.h"

#include "platform/audio/AudioSystem.h"
#include "platform/audio/Mixer.h"
#include "platform/engine/Log.h"
#include "platform/store/Preferences.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kami {
namespace {

constexpr const char* kMusic = "Volume.Music";
constexpr const char* kSounds = "Volume.Sounds";

int Checked(const char* key) {
    if (!Preferences::HasKey(key)) return SoundVolumes::kDefault;
    const int v = Preferences::GetInt(key, SoundVolumes::kDefault);
    if (v >= 0 && v <= 100) return v;
    LogWarning(std::string("the stored ") + key + " " + std::to_string(v) + " is not in 0..100; using " +
               std::to_string(SoundVolumes::kDefault));
    return SoundVolumes::kDefault;
}

} // namespace

SoundVolumes SoundVolumes::Load() {
    SoundVolumes v;
    v.music = Checked(kMusic);
    v.sounds = Checked(kSounds);
    return v;
}

void SoundVolumes::Store() const {
    // Clamped on the way out, so that a later Load accepts what was written here.
    Preferences::SetInt(kMusic, std::clamp(music, 0, 100));
    Preferences::SetInt(kSounds, std::clamp(sounds, 0, 100));
}

// Amplitude is proportional to the percentage: 100 gives 0 dB, 50 about -6 dB, 10 gives -20 dB.
// Zero is answered first because its logarithm is minus infinity, and values above 100 count as
// 100.
float SoundVolumes::Decibels(int percent) {
    if (percent <= 0) return Mixer::SilentDecibels;
    const float db = 20.0f * std::log10(static_cast<float>(std::min(percent, 100)) / 100.0f);
    return std::max(db, Mixer::SilentDecibels);
}

void SoundVolumes::ApplyTo(Mixer& mixer) const {
    mixer.SetGroupVolume(musicGroup, Decibels(music));
    mixer.SetGroupVolume(soundsGroup, Decibels(sounds));
}

void SoundVolumes::Use() const {
    Store();
    if (AudioSystem* audio = AudioSystem::Current()) ApplyTo(audio->GetMixer());
}

} // namespace kami
