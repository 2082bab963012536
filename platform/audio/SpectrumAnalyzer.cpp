/*
 * Turns a block of real samples into bin magnitudes: the samples are multiplied by window weights,
 * run through kiss_fftr and scaled to amplitudes. The reusable parts sit in a Plan tied to one
 * block length; the weights inside it follow the window, so a new window refills them but keeps
 * the FFT configuration. Calls share the plan's buffers, so one analyzer must not run Analyze on
 * two threads at once.
 */
#include "platform/audio/SpectrumAnalyzer.h"

#include <cassert>
#include <cmath>
#include <vector>

#include <kiss_fftr.h>

namespace kami {

struct SpectrumAnalyzer::Plan {
    std::size_t length = 0; // 2N
    SpectrumWindow window = SpectrumWindow::Rectangular;
    kiss_fftr_cfg config = nullptr;
    std::vector<float> weights;
    float weightSum = 0.0f;
    std::vector<float> input;
    std::vector<kiss_fft_cpx> output;

    ~Plan() {
        if (config) kiss_fftr_free(config);
    }
};

namespace {

// Periodic (DFT-even) forms, so a sine centred on a bin leaks into whole bins only.
double WindowWeight(SpectrumWindow window, std::size_t n, std::size_t length) {
    const double x = 2.0 * 3.14159265358979323846 * static_cast<double>(n) / static_cast<double>(length);
    switch (window) {
    case SpectrumWindow::Rectangular:
        return 1.0;
    case SpectrumWindow::Triangle: {
        // Rises from 0 to 1 at the middle and falls again: for length 8, n = 0 gives 0, n = 4
        // gives 1 and n = 7 gives 0.25.
        double half = static_cast<double>(length) / 2.0;
        return 1.0 - std::fabs((static_cast<double>(n) - half) / half);
    }
    case SpectrumWindow::Hamming:
        return 0.54 - 0.46 * std::cos(x);
    case SpectrumWindow::Hann:
        return 0.5 - 0.5 * std::cos(x);
    case SpectrumWindow::Blackman:
        return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
    case SpectrumWindow::BlackmanHarris:
        return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    }
    return 1.0;
}

} // namespace

SpectrumAnalyzer::SpectrumAnalyzer() = default;
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

bool SpectrumAnalyzer::ValidBinCount(std::size_t bins) {
    return bins >= MinBins && bins <= MaxBins && (bins & (bins - 1)) == 0;
}

void SpectrumAnalyzer::Analyze(std::span<const float> samples, std::span<float> out, SpectrumWindow window) {
    assert(ValidBinCount(out.size()) && samples.size() == 2 * out.size());
    const std::size_t length = samples.size();
    if (!plan || plan->length != length) {
        plan = std::make_unique<Plan>();
        plan->length = length;
        plan->config = kiss_fftr_alloc(static_cast<int>(length), 0, nullptr, nullptr);
        plan->input.resize(length);
        // kiss_fftr writes length / 2 + 1 bins, up to and including Nyquist, so the buffer needs
        // one more than `out`; the Nyquist bin is not reported.
        plan->output.resize(length / 2 + 1);
        plan->window = window;
        plan->weights.clear();
    }
    if (plan->weights.empty() || plan->window != window) {
        plan->window = window;
        plan->weights.resize(length);
        double sum = 0.0;
        for (std::size_t n = 0; n < length; ++n) {
            plan->weights[n] = static_cast<float>(WindowWeight(window, n, length));
            sum += plan->weights[n];
        }
        plan->weightSum = static_cast<float>(sum);
    }
    for (std::size_t n = 0; n < length; ++n)
        plan->input[n] = samples[n] * plan->weights[n];
    kiss_fftr(plan->config, plan->input.data(), plan->output.data());
    // A real sine splits evenly between a positive and a negative frequency, hence the 2; bin 0
    // has no mirror image and takes half of it.
    const float scale = 2.0f / plan->weightSum;
    for (std::size_t k = 0; k < out.size(); ++k) {
        const kiss_fft_cpx c = plan->output[k];
        out[k] = std::sqrt(c.r * c.r + c.i * c.i) * (k == 0 ? scale * 0.5f : scale);
    }
}

} // namespace kami
