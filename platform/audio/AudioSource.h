#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/SpectrumAnalyzer.h"
#include "platform/engine/Component.h"
#include "platform/engine/TypeRegistry.h"

#include <memory>
#include <span>
#include <string>

namespace kami {

class MixerSource;

// A sound file named in content ("clip" assets): decoded once, shared by every source.
// The sound is decoded on first use: content names every clip of the game at start, a scene
// plays a few of them.
struct AudioClipAsset final : Asset {
    static constexpr const char* AssetKind = "clip";
    std::string file; // decoded from here on first use, unless `clip` was given
    [[nodiscard]] const std::shared_ptr<const AudioClip>& Clip() const;
    [[nodiscard]] double Length() const { return Clip() ? Clip()->Length() : 0; }
    mutable std::shared_ptr<const AudioClip> clip;
    // Decoded again on its next play; what plays now plays on.
    bool TakeFrom(Asset& fresh) override;

private:
    mutable bool decodeTried = false;
};

// A channel of sound on a node: one clip with loop, pitch, volume and mute, plus one-shots that
// overlap it. Its voice lives as long as the component, so a source on a node that survives a
// screen change keeps playing through it.
class AudioSource final : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    std::shared_ptr<AudioClipAsset> clip;
    bool loop = false;
    float pitch = 1;
    float volume = 1;
    bool mute = false;
    bool playOnAwake = false;
    // The mixer group it plays into (Mixer::Group); empty: straight into the mix.
    std::string outputGroup;

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    void PlayOneShot(const std::shared_ptr<AudioClipAsset>& oneShot, float volumeScale = 1);
    // True while the clip or any one-shot sounds; false while paused.
    [[nodiscard]] bool isPlaying() const;
    // Position in the clip, seconds.
    [[nodiscard]] double time() const;
    void SetTime(double seconds);
    void GetOutputData(std::span<float> out, int channel) const;
    void GetSpectrumData(std::span<float> out, int channel,
                         SpectrumWindow window = SpectrumWindow::BlackmanHarris) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Pushes the designer-visible fields (changed directly by game code) to the voice.
    void Sync() const;
    std::unique_ptr<MixerSource> voice;
    mutable const AudioClipAsset* syncedClip = nullptr;
    bool pausedByDisable = false;
};

} // namespace kami
