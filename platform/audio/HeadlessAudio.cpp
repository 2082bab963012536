#include "platform/audio/HeadlessAudio.h"

#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace kami {

HeadlessAudio::HeadlessAudio(Mixer& m) : mixer(m) {}

void HeadlessAudio::Advance(double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    pendingFrames += seconds * mixer.SampleRate();
    // 1/60 s is not exact in binary; the tolerance keeps 800.0000000000001 frames from leaving a
    // sliver and 799.9999999999999 from losing a frame.
    const double whole = std::floor(pendingFrames + 1e-6);
    pendingFrames = std::max(pendingFrames - whole, 0.0);
    MixFrames(static_cast<std::int64_t>(whole));
}

void HeadlessAudio::MixFrames(std::int64_t frames) {
    constexpr std::int64_t Chunk = 4096;
    buffer.resize(Chunk * Mixer::Channels);
    while (frames > 0) {
        const std::int64_t n = std::min(frames, Chunk);
        std::span<float> out(buffer.data(), static_cast<std::size_t>(n * Mixer::Channels));
        mixer.Mix(out);
        if (recording) recorded.insert(recorded.end(), out.begin(), out.end());
        framesMixed += n;
        frames -= n;
    }
}

} // namespace kami
