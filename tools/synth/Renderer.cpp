#include "tools/synth/Renderer.h"

#include "tools/synth/Instruments.h"
#include "tools/synth/Reverb.h"

#include <algorithm>
#include <cmath>

namespace kami::synth {
namespace {

constexpr double Pi = 3.14159265358979323846;
// How far before its first beat a loop may begin, in seconds as heard: less than a fast note's
// attack is long, and more than half a period of the lowest bass, so a near-silent sample is found.
constexpr double LoopStartSearch = 0.008;

// Puts the score's seed in the high half and the note's index in the low half, then scrambles the
// bits, so neighbouring notes get unrelated noise while the same score repeats exactly.
std::uint64_t NoteSeed(std::uint32_t seed, std::size_t index) {
    std::uint64_t z = (static_cast<std::uint64_t>(seed) << 32) + index + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double ContentSeconds(const Score& score) {
    if (score.length > 0.0) return score.length * score.BeatSeconds();
    double end = 0.0;
    for (const auto& n : score.notes)
        end = std::max(end, (n.start + n.length) * score.BeatSeconds());
    return end;
}

} // namespace

std::size_t ScoreFrames(const Score& score) {
    const double seconds = ContentSeconds(score) + (score.loop ? 0.0 : score.tail);
    // At least one frame, so the wrap in RenderScore never divides by zero.
    return static_cast<std::size_t>(std::max(1LL, std::llround(seconds * score.RenderRate())));
}

Audio RenderScore(const Score& score) {
    const int rate = score.RenderRate();
    const std::size_t frames = ScoreFrames(score);
    std::vector<float> left(frames, 0.0f), right(frames, 0.0f), send(frames, 0.0f);

    for (std::size_t i = 0; i < score.notes.size(); ++i) {
        const Note& note = score.notes[i];
        const Instrument& in = score.instruments[static_cast<std::size_t>(note.instrument)];
        const auto sound = RenderNote(in, note.frequency, note.length * score.BeatSeconds(), note.velocity,
                                      rate, NoteSeed(score.seed, i));
        const double angle = (in.pan + 1.0) * Pi / 4.0;
        const auto gl = static_cast<float>(std::cos(angle)), gr = static_cast<float>(std::sin(angle));
        const auto onset = static_cast<std::size_t>(std::llround(note.start * score.BeatSeconds() * rate));
        for (std::size_t k = 0; k < sound.size(); ++k) {
            std::size_t at = onset + k;
            if (at >= frames) {
                if (!score.loop) break;
                at %= frames;
            }
            left[at] += sound[k] * gl;
            right[at] += sound[k] * gr;
            send[at] += sound[k] * in.send;
        }
    }

    if (score.reverb > 0.0f) {
        Reverb room(rate, score.room);
        if (score.loop) {
            // A first turn round the circle fills the room, so the start already hears the end.
            std::vector<float> l(frames, 0.0f), r(frames, 0.0f);
            room.Process(send.data(), l.data(), r.data(), frames, score.reverb);
        }
        room.Process(send.data(), left.data(), right.data(), frames, score.reverb);
    }

    if (score.loop) {
        // The loop's first play starts from silence: the file begins at the quietest sample of the
        // last few milliseconds before the first beat, so it neither clicks on its first start nor
        // cuts into the first beat's attack. Rotating the circle keeps the end flowing into the
        // start.
        const std::size_t search = std::min(frames - 1, static_cast<std::size_t>(LoopStartSearch * rate));
        std::size_t best = 0;
        float quietest = std::max(std::abs(left[0]), std::abs(right[0]));
        for (std::size_t back = 1; back <= search; ++back) {
            const std::size_t at = frames - back;
            const float level = std::max(std::abs(left[at]), std::abs(right[at]));
            if (level < quietest) {
                quietest = level;
                best = back;
            }
        }
        if (best > 0) {
            std::rotate(left.begin(), left.end() - static_cast<std::ptrdiff_t>(best), left.end());
            std::rotate(right.begin(), right.end() - static_cast<std::ptrdiff_t>(best), right.end());
        }
    } else {
        const auto in = std::min(frames, static_cast<std::size_t>(0.002 * rate) + 1);
        for (std::size_t i = 0; i < in; ++i) {
            const auto g = static_cast<float>(0.5 - 0.5 * std::cos(Pi * static_cast<double>(i) / in));
            left[i] *= g;
            right[i] *= g;
        }
        const auto out = std::min(frames, static_cast<std::size_t>(score.fadeOut * rate) + 1);
        for (std::size_t i = 0; i < out; ++i) {
            const auto g = static_cast<float>(0.5 - 0.5 * std::cos(Pi * static_cast<double>(i) / out));
            left[frames - 1 - i] *= g;
            right[frames - 1 - i] *= g;
        }
    }

    Audio audio;
    audio.sampleRate = score.sampleRate;
    audio.channels = score.channels;
    audio.samples.resize(frames * static_cast<std::size_t>(score.channels));
    for (std::size_t i = 0; i < frames; ++i) {
        if (score.channels == 1) {
            audio.samples[i] = 0.5f * (left[i] + right[i]);
        } else {
            audio.samples[2 * i] = left[i];
            audio.samples[2 * i + 1] = right[i];
        }
    }
    float peak = 0.0f;
    for (float v : audio.samples)
        peak = std::max(peak, std::abs(v));
    if (peak > 0.0f) {
        const auto gain = static_cast<float>(std::pow(10.0, score.peak / 20.0) / peak);
        for (float& v : audio.samples)
            v *= gain;
    }
    return audio;
}

} // namespace kami::synth
