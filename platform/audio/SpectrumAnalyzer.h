#pragma once

#include <memory>
#include <span>

namespace kami {

enum class SpectrumWindow { Rectangular, Triangle, Hamming, Hann, Blackman, BlackmanHarris };

// Magnitude spectrum of a block of 2N samples as N bins; bin k is centred on k × rate / (2N).
//
// Scale: bin k (1 ≤ k < N) reads 2 |X[k]| / Σw and bin 0 reads |X[0]| / Σw, so a sine of amplitude
// A centred on a bin reads exactly A there whatever the window (a full-scale sine reads 1.0), and a
// constant offset c reads c in bin 0. Under Blackman-Harris the sine's energy also spreads to the
// neighbouring bins, at 0.681 A (±1), 0.197 A (±2) and 0.0163 A (±3), and nowhere else.
//
// Keeps the FFT plan and buffers of the last size used; the first call and a change of size
// allocate, steady use does not.
class SpectrumAnalyzer final {
public:
    static constexpr int MinBins = 64;
    static constexpr int MaxBins = 8192;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    static bool ValidBinCount(std::size_t bins);

    // `samples` holds 2 × out.size() samples, oldest first; out.size() must pass ValidBinCount.
    void Analyze(std::span<const float> samples, std::span<float> out, SpectrumWindow window);

private:
    struct Plan;
    std::unique_ptr<Plan> plan;
};

} // namespace kami
