#pragma once

#include "platform/audio/AudioOutput.h"

#include <cstdint>
#include <vector>

namespace kami {

class Mixer;

// Mixes in step with game time and sends the result nowhere (or to a recording, for tests). Frames
// are counted with the fraction carried over, so sixty frames of 1/60 s mix exactly one second.
// Never touches a sound device.
class HeadlessAudio final : public AudioOutput {
public:
    explicit HeadlessAudio(Mixer& mixer);
    HeadlessAudio(Mixer&&) = delete;

    void Advance(double seconds) override;
    bool HasDevice() const override { return false; }

    // Mixes exactly `frames` output frames.
    void MixFrames(std::int64_t frames);
    [[nodiscard]] std::int64_t FramesMixed() const { return framesMixed; }

    // While recording, every mixed frame is appended (interleaved stereo) to Recorded().
    void SetRecording(bool on) { recording = on; }
    [[nodiscard]] const std::vector<float>& Recorded() const { return recorded; }
    void ClearRecorded() { recorded.clear(); }

private:
    Mixer& mixer;
    double pendingFrames = 0.0;
    std::int64_t framesMixed = 0;
    std::vector<float> buffer;
    bool recording = false;
    std::vector<float> recorded;
};

} // namespace kami
