/*
 * Resamples clips with a Kaiser-windowed sinc and adds the result to the caller's left and right
 * buffers. Prepare builds a bank of ready-made tap weights for a step, and the render functions
 * look it up without locking; a step with no bank is evaluated from the kernel table, tap by tap.
 * Clips held in memory are read directly and wrap at the loop seam, while streamed clips are read
 * through a window that must first cover the frames needed. Position is in clip frames and is
 * advanced in place; a false result means a non-looping clip has ended or the clip is empty.
 */
#include "platform/audio/Resampler.h"

#include "platform/audio/ClipStream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace kami {
namespace {

constexpr int Resolution = 512; // kernel table entries per zero crossing, linearly interpolated
// The two extra entries are the zero at the kernel's edge and one more after it, so that
// interpolating from the edge entry can still read its right-hand neighbour.
constexpr int TableSize = Resampler::ZeroCrossings * Resolution + 2;
constexpr double KaiserBeta = 7.0; // about 70 dB of stop-band attenuation

// Filter banks: for each fractional source position (Phases of them, interpolated) the tap weights,
// normalised to sum 1. Steps up to 1 share one bank; faster steps are rounded up to the next
// 1/StepGrid so the cut-off is never above what the step needs, and so few banks exist.
constexpr int Phases = 256;
constexpr int StepGrid = 32;
constexpr double MaxBankedStep = 16.0;
// Index 0 serves steps up to 1 and index 480 serves step 16, which makes 481. Pitch 3 with a 192
// kHz clip into a 48 kHz output is step 12, still inside this range.
constexpr int Banks = static_cast<int>((MaxBankedStep - 1.0) * StepGrid) + 1;

// Sums the power series of the modified Bessel function I0, getting each term from the one before.
// For x = 2 the terms are 1, 1, 0.25, 0.0278 and so on; the loop stops once a term is too small to
// change a double.
double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

struct Kernel {
    std::array<float, TableSize> table{};
    Kernel() {
        const double pi = 3.14159265358979323846;
        const double z = Resampler::ZeroCrossings;
        for (int i = 0; i < TableSize; ++i) {
            double x = static_cast<double>(i) / Resolution;
            // From the edge outwards the weight is zero; the early exit also keeps 1 - r * r from
            // going negative under the square root.
            if (x >= z) {
                table[i] = 0.0f;
                continue;
            }
            // The limit at 0 is 1, and computing it would divide zero by zero.
            double sinc = i == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
            double r = x / z;
            double window = BesselI0(KaiserBeta * std::sqrt(1.0 - r * r)) / BesselI0(KaiserBeta);
            table[i] = static_cast<float>(sinc * window);
        }
    }
};

const float* Table() {
    static const Kernel kernel; // no heap: safe even if first reached on the audio thread
    return kernel.table.data();
}

// The kernel is symmetric, so only the distance's size counts. A distance of 0.1 is table place
// 51.2, giving entry 51 plus 0.2 of the way to entry 52. Past the last pair the result is 0.
inline float Weight(const float* table, float distance) {
    float t = std::fabs(distance) * Resolution;
    int i = static_cast<int>(t);
    if (i >= TableSize - 1) return 0.0f;
    float f = t - static_cast<float>(i);
    return table[i] + f * (table[i + 1] - table[i]);
}

struct Bank {
    float cutoff = 0.0f;
    int half = 0;            // taps on each side of the position
    int taps = 0;            // 2 × half, padded with zero weights to a multiple of 4
    std::vector<float> mono; // (Phases + 1) rows of `taps`
};

// Banks are added but not removed, and each has its own allocation, so a published pointer stays
// valid when `owned` grows.
struct BankStore {
    std::array<std::atomic<const Bank*>, Banks> published{};
    std::mutex mutex;
    std::vector<std::unique_ptr<Bank>> owned;
};

BankStore& Store() {
    static BankStore store;
    return store;
}

// Rounds up: step 1.5 gives index 16 exactly, while 1.51 gives 17, the bank built for 1.53125.
// Steps above 16 return -1, meaning no bank.
int BankIndex(double step) {
    if (step <= 1.0) return 0;
    if (step > MaxBankedStep) return -1;
    return static_cast<int>(std::ceil((step - 1.0) * StepGrid));
}

// Steps above 1 lower the cut-off in proportion, so step 2 halves it. Clip content too high for
// the output rate would otherwise fold back as audible aliases.
float CutoffOf(double step) {
    return static_cast<float>(Resampler::Passband * std::min(1.0, 1.0 / step));
}

std::unique_ptr<Bank> BuildBank(int index) {
    auto bank = std::make_unique<Bank>();
    const double step = 1.0 + static_cast<double>(index) / StepGrid;
    bank->cutoff = CutoffOf(step);
    // A lower cut-off stretches the kernel over more clip frames, so faster steps need more taps.
    bank->half = static_cast<int>(std::ceil(Resampler::ZeroCrossings / bank->cutoff));
    // Filter works on four taps at a time. With half = 17 the 34 real taps become 36, and the last
    // two keep the zero weight given by assign.
    bank->taps = (2 * bank->half + 3) / 4 * 4;
    bank->mono.assign(static_cast<std::size_t>(Phases + 1) * bank->taps, 0.0f);
    const float* table = Table();
    // The extra row at phase 1 lets a position between the last two phases blend with the row
    // after it, with no special case.
    for (int j = 0; j <= Phases; ++j) {
        const double phase = static_cast<double>(j) / Phases;
        float* row = bank->mono.data() + static_cast<std::size_t>(j) * bank->taps;
        double sum = 0.0;
        for (int t = 0; t < 2 * bank->half; ++t) {
            const double m = t - bank->half + 1; // tap t reads frame floor(position) + m
            row[t] = Weight(table, static_cast<float>((phase - m) * bank->cutoff));
            sum += row[t];
        }
        // Dividing by the sum makes each row add up to 1, so a constant signal keeps its level
        // whatever the fractional position.
        for (int t = 0; t < bank->taps; ++t)
            row[t] = static_cast<float>(row[t] / sum);
    }
    return bank;
}

// Called while mixing, so it neither locks nor builds. The acquire load pairs with the release
// store in Prepare: a non-null pointer implies a fully written bank.
const Bank* FindBank(double step) {
    const int index = BankIndex(step);
    return index < 0 ? nullptr : Store().published[index].load(std::memory_order_acquire);
}

using Float4 = float __attribute__((vector_size(16)));

inline Float4 Load4(const float* p) {
    // Copying through memcpy permits any address; the clip pointer starts at an arbitrary frame
    // and need not be aligned to 16 bytes.
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

using Short4 = std::int16_t __attribute__((vector_size(8)));

// 16-bit samples load as their integer values; the caller scales the sum by 1 / 32768.
inline Float4 Load4(const std::int16_t* p) {
    Short4 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Float4);
}

// The scale that brings a sample to [-1, 1].
constexpr float UnitOf(const float*) {
    return 1.0f;
}
constexpr float UnitOf(const std::int16_t*) {
    return 1.0f / 32768.0f;
}

// One output frame from the bank: the two phase rows around the position, blended, dotted with
// the clip frames they cover. `s` points at the first frame the taps read.
template <class Sample>
inline void Filter(const Bank& bank, int channels, const Sample* s, int row, float blend, float& left,
                   float& right) {
    const int taps = bank.taps;
    if (channels == 1) {
        const float* w0 = bank.mono.data() + static_cast<std::size_t>(row) * taps;
        const float* w1 = w0 + taps;
        Float4 acc = {0, 0, 0, 0};
        for (int t = 0; t < taps; t += 4) {
            const Float4 a = Load4(w0 + t);
            // Blends the two phase rows linearly, then multiplies by four consecutive mono frames.
            acc += (a + blend * (Load4(w1 + t) - a)) * Load4(s + t);
        }
        left = right = acc[0] + acc[1] + acc[2] + acc[3];
        return;
    }
    // Interleaved frames: each blended weight serves both samples of its frame. The lanes add
    // up in the order they would with every weight stored twice.
    const float* w0 = bank.mono.data() + static_cast<std::size_t>(row) * taps;
    const float* w1 = w0 + taps;
    Float4 acc = {0, 0, 0, 0};
    for (int t = 0; t < taps; t += 4) {
        const Float4 a = Load4(w0 + t);
        const Float4 w = a + blend * (Load4(w1 + t) - a);
        // Lanes hold left, right, left, right. Weights 0 and 1 are doubled for the first two
        // frames of the group, weights 2 and 3 for the next two, which is why lanes 0 and 2 sum to
        // the left channel.
        acc += __builtin_shufflevector(w, w, 0, 0, 1, 1) * Load4(s + 2 * t);
        acc += __builtin_shufflevector(w, w, 2, 2, 3, 3) * Load4(s + 2 * t + 4);
    }
    left = acc[0] + acc[2];
    right = acc[1] + acc[3];
}

// The remainder takes the sign of k in C++, so -3 in a clip of 10 gives -3 and is moved to 7.
// Being a remainder, it also handles a filter that spans a short loop several times.
inline std::int64_t Wrap(std::int64_t k, std::int64_t length) {
    std::int64_t m = k % length;
    return m < 0 ? m + length : m;
}

// Brings `position` back into the clip; returns false for a non-looping clip that has ended.
inline bool Keep(double& position, double length, bool loop) {
    // The end itself is outside the clip. With a length of 100, a looping position of 250.5
    // becomes 50.5.
    if (position < length) return true;
    if (!loop) return false;
    position = std::fmod(position, length);
    return true;
}

} // namespace

void Resampler::Prepare() {
    (void)Table();
}

void Resampler::Prepare(double step) {
    const int index = BankIndex(step);
    // Steps beyond the banked range are left to the per-tap path in the render functions.
    if (index < 0) return;
    BankStore& store = Store();
    if (store.published[index].load(std::memory_order_acquire)) return;
    std::lock_guard lock(store.mutex);
    // Checked again because another thread may have built the bank while this one waited. Relaxed
    // order is enough here, since the mutex already orders the two.
    if (store.published[index].load(std::memory_order_relaxed)) return;
    store.owned.push_back(BuildBank(index));
    store.published[index].store(store.owned.back().get(), std::memory_order_release);
}

bool Resampler::Skip(const AudioClip& clip, double& position, double step, bool loop, int frames) {
    double length = static_cast<double>(clip.Frames());
    if (length <= 0) return false;
    // Moves as far as rendering the same number of frames would, so a muted voice stays in time.
    position += step * frames;
    return Keep(position, length, loop);
}

namespace {

template <class Sample>
bool RenderFrom(const Sample* samples, const AudioClip& clip, double& position, double step, bool loop,
                float gain, float* left, float* right, int frames) {
    const std::int64_t length = clip.Frames();
    const int channels = clip.Channels();
    // Gain, mono pan and integer scaling are folded into one factor, applied once per output
    // frame.
    const float g = (channels == 1 ? gain * Resampler::MonoPan : gain) * UnitOf(samples);
    const double lengthD = static_cast<double>(length);

    // Same rate, whole-frame position: nothing to filter.
    if (step == 1.0 && position == std::floor(position)) {
        for (int i = 0; i < frames; ++i) {
            if (!Keep(position, lengthD, loop)) return false;
            const Sample* s = samples + static_cast<std::int64_t>(position) * channels;
            left[i] += g * s[0];
            // The last channel of the frame: the right one in stereo, and the same sample as the
            // left in mono.
            right[i] += g * s[channels - 1];
            position += 1.0;
        }
        // Checked after the last frame as well, so a clip that ends exactly with the block is
        // reported now and not one block later.
        return Keep(position, lengthD, loop);
    }

    const Bank* bank = FindBank(step);
    const float* table = Table();
    const float cutoff = bank ? bank->cutoff : CutoffOf(step);
    const double radius = Resampler::ZeroCrossings / static_cast<double>(cutoff);
    for (int i = 0; i < frames; ++i) {
        if (!Keep(position, lengthD, loop)) return false;
        float sumL = 0.0f, sumR = 0.0f;
        if (bank) {
            const double base = std::floor(position);
            // The taps run from half - 1 frames before the position's frame to half frames after
            // it. At position 100.25 with half = 17 they read frames 84 to 117, using row 64 with
            // no blend.
            const std::int64_t first = static_cast<std::int64_t>(base) - bank->half + 1;
            const double phase = (position - base) * Phases;
            const int row = std::min(static_cast<int>(phase), Phases - 1);
            const float blend = static_cast<float>(phase - row);
            // Tests the padded tap count, because Filter also loads the frames under the zero
            // weights.
            if (first >= 0 && first + bank->taps <= length) {
                Filter(*bank, channels, samples + first * channels, row, blend, sumL, sumR);
            } else {
                // Near the clip's edges: a loop reads across its seam, a one-off clip is silent outside.
                const float* w0 = bank->mono.data() + static_cast<std::size_t>(row) * bank->taps;
                const float* w1 = w0 + bank->taps;
                // Covers just the real taps, as the padding adds nothing. In a non-looping clip,
                // taps outside are dropped without rescaling the others, so the missing frames
                // count as silence.
                for (int t = 0; t < 2 * bank->half; ++t) {
                    std::int64_t k = first + t;
                    if (loop)
                        k = Wrap(k, length);
                    else if (k < 0 || k >= length)
                        continue;
                    const float w = w0[t] + blend * (w1[t] - w0[t]);
                    const Sample* s = samples + k * channels;
                    sumL += w * s[0];
                    sumR += w * s[channels - 1];
                }
            }
        } else {
            // No bank for this step (far beyond what the game plays): evaluate the kernel per tap.
            const std::int64_t first = static_cast<std::int64_t>(std::ceil(position - radius));
            const std::int64_t last = static_cast<std::int64_t>(std::floor(position + radius));
            // Measured in kernel units, in which neighbouring clip frames are `cutoff` apart; it
            // starts positive, goes down and ends negative, and Weight takes its size.
            float distance = static_cast<float>(position - static_cast<double>(first)) * cutoff;
            float sumW = 0.0f;
            for (std::int64_t k = first; k <= last; ++k, distance -= cutoff) {
                const float w = Weight(table, distance);
                // Added before the range test below, so frames outside the clip weigh in as
                // silence. Leaving them out would boost the remaining samples at the clip's edges.
                sumW += w;
                std::int64_t index = k;
                if (loop)
                    index = Wrap(k, length);
                else if (k < 0 || k >= length)
                    continue;
                const Sample* s = samples + index * channels;
                sumL += w * s[0];
                sumR += w * s[channels - 1];
            }
            // Normalising by the weights keeps the gain exactly 1 at every fractional phase.
            const float scale = sumW > 0.0f ? 1.0f / sumW : 0.0f;
            sumL *= scale;
            sumR *= scale;
        }
        left[i] += g * sumL;
        right[i] += g * sumR;
        position += step;
    }
    return Keep(position, lengthD, loop);
}

} // namespace

bool Resampler::Render(const AudioClip& clip, double& position, double step, bool loop, float gain,
                       float* left, float* right, int frames) {
    if (clip.Frames() <= 0) return false;
    // Without its stream, a streamed clip adds no sound here but still moves on and ends in time.
    if (clip.IsStreamed()) return Skip(clip, position, step, loop, frames);
    if (clip.Is16Bit())
        return RenderFrom(clip.Samples16().data(), clip, position, step, loop, gain, left, right, frames);
    return RenderFrom(clip.Samples().data(), clip, position, step, loop, gain, left, right, frames);
}

namespace {

// As Keep, for a looping stream also moving its pass on by the passes wrapped.
inline bool KeepStream(double& position, ClipStream& stream, bool loop) {
    const std::int64_t length = stream.Clip().Frames();
    const double lengthD = static_cast<double>(length);
    if (position < lengthD) return true;
    if (!loop) return false;
    // Counts the passes completed: in a clip of 1000 frames, position 2300 becomes 300 and the
    // stream moves on by 2 passes.
    double wraps = std::floor(position / lengthD);
    position -= wraps * lengthD;
    // Rounding in the division can put the count one off for positions near a seam; these two
    // corrections bring the position back into the clip and keep the pass count matching it.
    if (position >= lengthD) {
        position -= lengthD;
        wraps += 1.0;
    } else if (position < 0.0) {
        position += lengthD;
        wraps -= 1.0;
    }
    stream.NextPasses(static_cast<std::int64_t>(wraps));
    return true;
}

} // namespace

bool Resampler::Skip(ClipStream& stream, double& position, double step, bool loop, int frames) {
    if (stream.Clip().Frames() <= 0) return false;
    position += step * frames;
    return KeepStream(position, stream, loop);
}

bool Resampler::Render(ClipStream& stream, double& position, double step, bool loop, float gain, float* left,
                       float* right, int frames) {
    const AudioClip& clip = stream.Clip();
    if (clip.Frames() <= 0) return false;
    const int channels = clip.Channels();
    const float g = (channels == 1 ? gain * MonoPan : gain) / 32768.0f;
    const Bank* bank = FindBank(step);
    const float* table = Table();
    const float cutoff = bank ? bank->cutoff : CutoffOf(step);
    const double radius = ZeroCrossings / static_cast<double>(cutoff);
    // Frames the filter reads on either side of a position, and so output frames per window.
    const std::int64_t margin = bank ? bank->taps + 1 : static_cast<std::int64_t>(std::ceil(radius)) + 2;
    const double room = static_cast<double>(ClipStream::WindowFrames - 2 * margin - 2);
    // Largest number of output frames whose clip frames, plus the margins, fit in one window: with
    // room for 4000 frames and step 1.5 that is 2666. The minimum of 1 keeps the outer loop moving
    // when the room is too small. Both step and frames must be above 0.
    const int chunk = static_cast<int>(std::clamp(std::floor(room / step), 1.0, static_cast<double>(frames)));
    for (int done = 0; done < frames;) {
        const int n = std::min(chunk, frames - done);
        if (!KeepStream(position, stream, loop)) return false;
        // The window is addressed by frames counted across loop passes, so the position within the
        // pass is offset by the pass start. KeepStream has to run first, since it may change both.
        const double at = static_cast<double>(stream.PassStart()) + position;
        const bool covered =
            stream.Cover(static_cast<std::int64_t>(std::floor(at)) - margin,
                         static_cast<std::int64_t>(std::floor(at + step * n)) + margin + 1, loop);
        for (int i = 0; i < n; ++i) {
            // A chunk can cross the loop seam partway. The position then drops by the clip length
            // as the stream's pass moves on, so `frame` carries on within the same window.
            if (!KeepStream(position, stream, loop)) return false;
            float sumL = 0.0f, sumR = 0.0f;
            const double base = std::floor(position);
            const std::int64_t frame = stream.PassStart() + static_cast<std::int64_t>(base);
            if (!covered) {
                // A step no window can carry (far beyond what the game plays): silence, in time.
            } else if (step == 1.0 && position == base) {
                // A frame outside the window leaves the sums at 0, so the output gets silence and
                // not a read out of bounds.
                if (frame >= stream.Start() && frame < stream.End()) {
                    const std::int16_t* s = stream.At(frame);
                    sumL = s[0];
                    sumR = s[channels - 1];
                }
            } else if (bank) {
                // No wrapping is needed as in RenderFrom, because frames after the seam follow on
                // in the stream's own count.
                const std::int64_t first = frame - bank->half + 1;
                const double phase = (position - base) * Phases;
                const int row = std::min(static_cast<int>(phase), Phases - 1);
                const float blend = static_cast<float>(phase - row);
                if (first >= stream.Start() && first + bank->taps <= stream.End())
                    Filter(*bank, channels, stream.At(first), row, blend, sumL, sumR);
            } else {
                const double v = static_cast<double>(stream.PassStart()) + position;
                const std::int64_t first = static_cast<std::int64_t>(std::ceil(v - radius));
                const std::int64_t last = static_cast<std::int64_t>(std::floor(v + radius));
                float distance = static_cast<float>(v - static_cast<double>(first)) * cutoff;
                float sumW = 0.0f;
                for (std::int64_t k = first; k <= last; ++k, distance -= cutoff) {
                    const float w = Weight(table, distance);
                    sumW += w;
                    // As in RenderFrom, the weight has already been counted, so a frame outside
                    // the window acts as silence.
                    if (k < stream.Start() || k >= stream.End()) continue;
                    const std::int16_t* s = stream.At(k);
                    sumL += w * s[0];
                    sumR += w * s[channels - 1];
                }
                const float scale = sumW > 0.0f ? 1.0f / sumW : 0.0f;
                sumL *= scale;
                sumR *= scale;
            }
            left[done + i] += g * sumL;
            right[done + i] += g * sumR;
            // Runs for frames left silent too, so the voice keeps its timing.
            position += step;
        }
        done += n;
    }
    return KeepStream(position, stream, loop);
}

} // namespace kami
