#pragma once

namespace kami {

// Drives a mixer. The app calls Advance once per frame with the frame's unscaled time: an output
// without a device mixes exactly that much, so sources move in step with the game; a device pulls
// on its own clock and ignores it.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Advance(double seconds) = 0;
    [[nodiscard]] virtual bool HasDevice() const = 0;
};

} // namespace kami
