#pragma once

#include "platform/audio/Mixer.h"
#include "platform/engine/Engine.h"

#include <memory>

namespace kami {

class AudioOutput;

// The sound of one running game: the mixer every AudioSource plays into and the output that
// drives it (a device, or a clock in step with game time). Advanced at the end of every frame.
class AudioSystem final : public EngineSystem {
public:
    // `withDevice` opens the sound card (falling back to silence with one log line when there is
    // none); without it the mix follows game time and nothing is opened.
    AudioSystem(Engine& engine, bool withDevice);
    ~AudioSystem() override;

    [[nodiscard]] static AudioSystem* Current();
    [[nodiscard]] Mixer& GetMixer() { return mixer; }
    [[nodiscard]] AudioOutput& Output() { return *output; }
    [[nodiscard]] int OutputSampleRate() const { return mixer.SampleRate(); }
    // Registers the "clip" asset kind. Safe to call more than once.
    static void RegisterAssetKinds();

    void EndFrame() override;

private:
    Engine& engine;
    Mixer mixer;
    std::unique_ptr<AudioOutput> output;
    AudioSystem* previous = nullptr;
};

} // namespace kami
