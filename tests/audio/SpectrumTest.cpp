/*
 * Plays tones of known frequency and amplitude through a headless mixer and checks the spectrum a
 * source reports: the height of the peak, the bin it falls in, the leakage beside it and the zeros
 * a bad request gets. All but one test build the same chain, in which a clip feeds a source, the
 * source feeds the mixer and a headless output moves time on. Time has to advance before the
 * spectrum is read, because the analysis looks at what the source has already played. The
 * remaining test hands a constant block straight to the analyzer.
 */
#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/MixerSource.h"
#include "platform/audio/SpectrumAnalyzer.h"
#include "tests/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kami {
namespace {

// The pitch tracker's peak threshold: which bins count depends on this scale.
constexpr float TrackerThreshold = 0.01f;

TEST(Spectrum, SineCentredOnABinReadsItsAmplitude) {
    struct {
        const char* what;
        SpectrumWindow window;
        int channels;
        float amplitude;
        float peak;
        float neighbours[3]; // bins ±1, ±2, ±3, relative to the peak
    } cases[] = {
        {"full-scale stereo", SpectrumWindow::BlackmanHarris, 2, 1.0f, 1.0f, {0.6806f, 0.1969f, 0.01628f}},
        {"full-scale mono (centre-panned)",
         SpectrumWindow::BlackmanHarris,
         1,
         1.0f,
         0.70711f,
         {0.6806f, 0.1969f, 0.01628f}},
        {"half scale", SpectrumWindow::BlackmanHarris, 2, 0.5f, 0.5f, {0.6806f, 0.1969f, 0.01628f}},
        {"rectangular window", SpectrumWindow::Rectangular, 2, 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}},
        {"hanning window", SpectrumWindow::Hann, 2, 1.0f, 1.0f, {0.5f, 0.0f, 0.0f}},
    };
    constexpr int Bins = 1024;
    constexpr int Centre = 40; // 937.5 Hz at 48 kHz: 40 × 24000 / 1024
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer mixer;
        HeadlessAudio out(mixer);
        MixerSource source(mixer);
        source.SetClip(test::Sine(937.5, 48000, 1.0, c.amplitude, c.channels));
        source.Play();
        // 0.1 s is 4800 frames at 48 kHz, more than the 2048 samples that 1024 bins need, so the
        // analysed block holds nothing but the tone.
        out.Advance(0.1);
        std::vector<float> spectrum(Bins);
        source.Spectrum(spectrum, 0, c.window);
        EXPECT_NEAR(spectrum[Centre], c.peak, 1e-3);
        for (int d = 1; d <= 3; ++d) {
            EXPECT_NEAR(spectrum[Centre - d], c.peak * c.neighbours[d - 1], 2e-4) << d;
            EXPECT_NEAR(spectrum[Centre + d], c.peak * c.neighbours[d - 1], 2e-4) << d;
        }
        for (int k = 0; k < Bins; ++k)
            if (std::abs(k - Centre) > 3) ASSERT_LT(spectrum[k], 1e-4) << k;
    }
}

TEST(Spectrum, QuietSineStaysUnderTheTrackerThreshold) {
    // Peak = amplitude, so a tone registers with the tracker from an amplitude of 0.01 (-40 dBFS) up.
    for (float amplitude : {0.008f, 0.012f}) {
        Mixer mixer;
        HeadlessAudio out(mixer);
        MixerSource source(mixer);
        source.SetClip(test::Sine(937.5, 48000, 1.0, amplitude, 2));
        source.Play();
        out.Advance(0.1);
        std::vector<float> spectrum(1024);
        source.Spectrum(spectrum, 0);
        // Both sides must agree: 0.008 has to stay below the threshold and 0.012 has to pass it.
        EXPECT_EQ(*std::max_element(spectrum.begin(), spectrum.end()) > TrackerThreshold, amplitude > 0.01f)
            << amplitude;
    }
}

TEST(Spectrum, ConstantOffsetReadsItsValueInBinZero) {
    SpectrumAnalyzer analyzer;
    // The analyzer takes two samples for each bin. A constant has no mirrored negative frequency
    // as a sine has, so bin zero must read 0.3 and not a doubled 0.6.
    std::vector<float> block(2 * 256, 0.3f), spectrum(256);
    analyzer.Analyze(block, spectrum, SpectrumWindow::BlackmanHarris);
    EXPECT_NEAR(spectrum[0], 0.3f, 1e-5);
}

TEST(Spectrum, BinsSpanHalfTheOutputRate) {
    for (int rate : {48000, 44100}) {
        for (std::size_t bins : {64u, 512u, 8192u}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << bins << " bins");
            Mixer mixer(rate);
            HeadlessAudio out(mixer);
            MixerSource source(mixer);
            source.SetClip(test::Sine(3000, 44100, 1.0, 1.0f, 2));
            source.SetLoop(true);
            source.Play();
            // Half a second gives at least 22050 frames, enough for the 16384 samples behind 8192
            // bins.
            out.Advance(0.5);
            std::vector<float> spectrum(bins);
            source.Spectrum(spectrum, 1);
            // With 64 bins at 44.1 kHz a bin is about 344.5 Hz wide and 3000 Hz falls at 8.7, so a
            // peak in bin 8 or 9 is within the tolerance of one bin.
            const double binHz = rate / 2.0 / bins;
            const auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
            EXPECT_NEAR(peak * binHz, 3000.0, binHz);
        }
    }
}

TEST(Spectrum, BadRequestsReadSilenceAndSaySoOnce) {
    test::LogCapture log;
    Mixer mixer;
    HeadlessAudio out(mixer);
    MixerSource source(mixer);
    source.SetClip(test::Sine(937.5, 48000, 1.0, 1.0f, 2));
    source.Play();
    out.Advance(0.1);
    struct {
        std::size_t bins;
        int channel;
    } cases[] = {{0, 0}, {32, 0}, {100, 0}, {16384, 0}, {1024, 2}, {1024, -1}};
    for (const auto& c : cases) {
        // The 7.0 fill shows that a refused request overwrites the buffer with zeros instead of
        // leaving it as it was.
        std::vector<float> spectrum(c.bins, 7.0f);
        source.Spectrum(spectrum, c.channel);
        EXPECT_TRUE(std::all_of(spectrum.begin(), spectrum.end(), [](float v) { return v == 0.0f; }))
            << c.bins << " bins, channel " << c.channel;
    }
    std::vector<float> samples(64, 7.0f);
    source.OutputSamples(samples, 2);
    EXPECT_EQ(test::MaxAbs(samples), 0.0f);
    // Seven bad calls, six for a spectrum and one for samples, may log two lines at most.
    EXPECT_LE(log.Lines().size(), 2u);
}

} // namespace
} // namespace kami
