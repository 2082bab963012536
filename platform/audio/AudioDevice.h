#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/audio/HeadlessAudio.h"

#include <cstdint>
#include <string>

namespace kami {

class Mixer;

// The sound card: opens the default output device (float, stereo, 48 kHz unless the device insists
// on another rate, which the mixer then adopts) and mixes from the device's callback. When no
// device opens it logs one line and keeps the mixer going in step with game time, silently, so
// the game behaves the same with or without sound.
class AudioDevice final : public AudioOutput {
public:
    explicit AudioDevice(Mixer& mixer);
    AudioDevice(Mixer&&) = delete;
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    void Advance(double seconds) override;
    bool HasDevice() const override { return device != 0; }
    // The audio driver in use ("pulseaudio", "dummy", ...), empty without a device.
    const std::string& Driver() const { return driver; }

private:
    static void Callback(void* user, std::uint8_t* stream, int length);

    Mixer& mixer;
    HeadlessAudio fallback;
    std::uint32_t device = 0;
    bool subsystem = false;
    std::string driver;
};

} // namespace kami
