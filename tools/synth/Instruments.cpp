#include "tools/synth/Instruments.h"

#include "tools/synth/Random.h"

#include <algorithm>
#include <cmath>

namespace kami::synth {
namespace {

constexpr double Pi = 3.14159265358979323846;

double Or(double value, double fallback) {
    return value > 0.0 ? value : fallback;
}

// Raised-cosine ramps: they leave no corner for the ear to hear as a click.
double RiseGain(double t, double attack) {
    if (t >= attack) return 1.0;
    if (t <= 0.0) return 0.0;
    return 0.5 - 0.5 * std::cos(Pi * t / attack);
}

double FallGain(double t, double gate, double release) {
    if (t <= gate) return 1.0;
    if (t >= gate + release) return 0.0;
    return 0.5 + 0.5 * std::cos(Pi * (t - gate) / release);
}

// -60 dB after `t60` seconds.
double DecayPerSample(double t60, int rate) {
    return std::pow(10.0, -3.0 / (t60 * rate));
}

std::vector<float> Buffer(double seconds, int rate) {
    return std::vector<float>(static_cast<std::size_t>(std::max(1.0, std::ceil(seconds * rate))), 0.0f);
}

// What is left at the very end of a ring-out is cut at its last few milliseconds without a step.
void FadeTail(std::vector<float>& out, int rate) {
    const std::size_t n = std::min(out.size(), static_cast<std::size_t>(0.003 * rate) + 1);
    for (std::size_t i = 0; i < n; ++i)
        out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

// A band-pass biquad with 0 dB at its centre, retuned as the centre moves.
struct BandPass {
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void Tune(double hz, double q, int rate) {
        hz = std::clamp(hz, 20.0, rate * 0.45);
        const double w = 2.0 * Pi * hz / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double Step(double x) {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Karplus-Strong string: a noise burst circulating in a delay line one period long, losing its
// highs a little on every pass, as a plucked silk or nylon string does. A first-order all-pass
// supplies the fraction of a sample the period needs, so notes are in tune up the neck.
std::vector<float> Pluck(const Instrument& in, double f, double seconds, float velocity, int rate,
                         Random& rnd) {
    const double decay = Or(in.decay, 2.0);
    const double attack = Or(in.attack, 0.0008);
    const double release = Or(in.release, 0.08);
    const double gate = std::min(std::max(seconds, static_cast<double>(in.hold)), decay);
    auto out = Buffer(gate + release, rate);

    f = std::clamp(f, 20.0, rate / 4.0);
    const double s = 0.5 - 0.3 * in.tone; // weight of the previous sample in the loop's low-pass
    const double period = rate / f;
    int n = static_cast<int>(std::floor(period - s));
    double frac = period - s - n;
    if (frac < 0.1) {
        --n;
        frac += 1.0;
    }
    const double c = (1.0 - frac) / (1.0 + frac);
    const double loss = std::pow(10.0, -3.0 / (f * decay));

    std::vector<double> line(static_cast<std::size_t>(n));
    const double smooth = std::clamp(0.15 + 0.8 * in.tone * (0.6 + 0.4 * velocity), 0.05, 1.0);
    double lp = 0.0;
    for (auto& v : line) {
        lp += smooth * (rnd.Bipolar() - lp);
        v = lp;
    }
    // Plucked near the bridge: cancelling the harmonics with a node there gives the nasal edge.
    const int pick = std::max(1, static_cast<int>(std::lround(n * 0.14)));
    std::vector<double> excited(line.size());
    for (int i = 0; i < n; ++i)
        excited[i] = line[i] - (i >= pick ? line[i - pick] : 0.0);
    double mean = 0.0, peak = 1e-9;
    for (double v : excited)
        mean += v;
    mean /= n;
    for (auto& v : excited) {
        v -= mean;
        peak = std::max(peak, std::abs(v));
    }
    for (int i = 0; i < n; ++i)
        line[i] = excited[i] / peak;

    double prev = 0.0, apIn = 0.0, apOut = 0.0;
    std::size_t pos = 0;
    const double amp = velocity * in.gain;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double x = line[pos];
        const double low = (1.0 - s) * x + s * prev;
        prev = x;
        const double ap = c * low + apIn - c * apOut;
        apIn = low;
        apOut = ap;
        line[pos] = loss * ap;
        pos = pos + 1 == line.size() ? 0 : pos + 1;
        const double t = static_cast<double>(i) / rate;
        out[i] = static_cast<float>(x * amp * RiseGain(t, attack) * FallGain(t, gate, release));
    }
    return out;
}

// Struck hardwood: a few inharmonic modes of a free bar, ringing briefly, over the snap of the
// impact itself.
std::vector<float> Clapper(const Instrument& in, double f, float velocity, int rate, Random& rnd) {
    const double decay = Or(in.decay, 0.12);
    const double attack = Or(in.attack, 0.0003);
    auto out = Buffer(decay + 0.01, rate);
    static constexpr double Ratio[] = {1.0, 2.76, 5.40};
    static constexpr double Level[] = {1.0, 0.45, 0.2};
    static constexpr double Ring[] = {1.0, 0.6, 0.35};
    const double snapDecay = DecayPerSample(0.012, rate);
    double snap = 0.7 + 0.6 * in.tone;
    double hp = 0.0, prevNoise = 0.0;
    double gains[3], steps[3];
    for (int m = 0; m < 3; ++m) {
        gains[m] = Level[m];
        steps[m] = DecayPerSample(decay * Ring[m], rate);
    }
    const double amp = velocity * in.gain;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (int m = 0; m < 3; ++m) {
            const double hz = f * Ratio[m];
            if (hz < rate * 0.45) v += gains[m] * std::sin(2.0 * Pi * hz * t);
            gains[m] *= steps[m];
        }
        const double noise = rnd.Bipolar();
        hp = 0.7 * (hp + noise - prevNoise);
        prevNoise = noise;
        v += snap * hp;
        snap *= snapDecay;
        out[i] = static_cast<float>(0.6 * v * amp * RiseGain(t, attack));
    }
    FadeTail(out, rate);
    return out;
}

// A small stretched-skin drum: a low body whose pitch falls as the head settles, a second mode
// above it and the slap of the stick.
std::vector<float> Drum(const Instrument& in, double f, float velocity, int rate, Random& rnd) {
    const double decay = Or(in.decay, 0.6);
    const double attack = Or(in.attack, 0.001);
    auto out = Buffer(decay + 0.01, rate);
    double phase1 = 0.0, phase2 = 0.0;
    double body = 1.0, upper = 0.35, slap = 0.5 + 0.4 * in.tone;
    const double bodyStep = DecayPerSample(decay, rate);
    const double upperStep = DecayPerSample(decay * 0.35, rate);
    const double slapStep = DecayPerSample(0.03, rate);
    const double lpCoef = 1.0 - std::exp(-2.0 * Pi * (600.0 + 2400.0 * in.tone) / rate);
    double lp = 0.0;
    const double amp = velocity * in.gain;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double bend = 1.0 + 0.5 * std::exp(-t / 0.025);
        const double hz = f * bend * std::pow(2.0, in.glide * std::min(1.0, t / decay) / 12.0);
        phase1 += 2.0 * Pi * hz / rate;
        phase2 += 2.0 * Pi * hz * 1.59 / rate;
        lp += lpCoef * (rnd.Bipolar() - lp);
        const double v = body * std::sin(phase1) + upper * std::sin(phase2) + slap * lp;
        body *= bodyStep;
        upper *= upperStep;
        slap *= slapStep;
        out[i] = static_cast<float>(v * amp * RiseGain(t, attack));
    }
    FadeTail(out, rate);
    return out;
}

// A bamboo flute: a nearly pure tone that scoops up into pitch, breath noise around the tone that
// is strongest as the note speaks, and a vibrato that comes in once the note is held.
std::vector<float> Flute(const Instrument& in, double f, double seconds, float velocity, int rate,
                         Random& rnd) {
    const double attack = Or(in.attack, 0.07);
    const double release = Or(in.release, 0.15);
    const double gate = std::max(seconds, attack);
    auto out = Buffer(gate + release, rate);
    const double h2 = 0.12 + 0.2 * in.tone, h3 = 0.04 + 0.1 * in.tone;
    BandPass air;
    double phase = 0.0;
    double hiss = 0.0, prevNoise = 0.0;
    const double amp = velocity * in.gain;
    const double breath = in.breath;
    double hz = f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        if (i % 16 == 0) {
            const double vibratoDepth = in.vibrato * std::clamp((t - 0.25) / 0.4, 0.0, 1.0);
            const double semis = -0.4 * std::exp(-t / 0.05) + in.glide * std::min(1.0, t / gate) +
                                 vibratoDepth * std::sin(2.0 * Pi * 5.2 * t);
            hz = f * std::pow(2.0, semis / 12.0);
            air.Tune(hz, 6.0, rate);
        }
        phase += 2.0 * Pi * hz / rate;
        const double tone = std::sin(phase) + h2 * std::sin(2.0 * phase) + h3 * std::sin(3.0 * phase);
        const double noise = rnd.Bipolar();
        // The air noise around the embouchure is soft: high-passed, then rolled off above a few kHz.
        hiss += 0.25 * (0.5 * (noise - prevNoise) - hiss);
        prevNoise = noise;
        const double chiff = 1.0 + 2.5 * std::exp(-t / 0.04);
        const double wind = (6.0 * air.Step(noise) + 0.3 * hiss) * chiff;
        const double v = tone * (1.0 - 0.5 * breath) + wind * breath;
        out[i] = static_cast<float>(v * amp * RiseGain(t, attack) * FallGain(t, gate, release));
    }
    return out;
}

// A music-box tine: a clear fundamental, the tine's high inharmonic modes dying away quickly and
// the tick of the pin.
std::vector<float> MusicBox(const Instrument& in, double f, float velocity, int rate) {
    const double decay = Or(in.decay, 1.8);
    const double attack = Or(in.attack, 0.0008);
    auto out = Buffer(decay + 0.01, rate);
    static constexpr double Ratio[] = {1.0, 2.0, 5.4, 8.9, 14.0};
    const double level[] = {1.0, 0.08, 0.12 + 0.2 * in.tone, 0.04 + 0.08 * in.tone, 0.08};
    const double ring[] = {1.0, 0.5, 0.2, 0.1, 0.006};
    double gains[5], steps[5];
    for (int m = 0; m < 5; ++m) {
        gains[m] = level[m];
        steps[m] = DecayPerSample(std::max(0.004, decay * ring[m]), rate);
    }
    const double amp = velocity * in.gain;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (int m = 0; m < 5; ++m) {
            const double hz = f * Ratio[m];
            if (hz < rate * 0.45) v += gains[m] * std::sin(2.0 * Pi * hz * t);
            gains[m] *= steps[m];
        }
        out[i] = static_cast<float>(v * amp * RiseGain(t, attack));
    }
    FadeTail(out, rate);
    return out;
}

// Wind: white noise through a band `width` octaves wide that sweeps by `glide` semitones over the
// note.
std::vector<float> Noise(const Instrument& in, double f, double seconds, float velocity, int rate,
                         Random& rnd) {
    const double attack = Or(in.attack, 0.05);
    const double release = Or(in.release, 0.1);
    const double gate = std::max(seconds - release, attack);
    auto out = Buffer(gate + release, rate);
    const double spread = std::pow(2.0, in.width / 2.0);
    const double q = spread / (spread * spread - 1.0);
    // Two sections in series: one alone leaves skirts so wide the band is heard as plain hiss.
    BandPass band, band2;
    const double amp = velocity * in.gain;
    double hz = f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        if (i % 16 == 0) {
            hz = f * std::pow(2.0, in.glide * std::min(1.0, t / (gate + release)) / 12.0);
            band.Tune(hz, q, rate);
            band2.Tune(hz, q, rate);
        }
        // Narrow bands pass less of the noise; scaling by the band keeps the loudness comparable.
        const double bandwidth = std::max(1.0, hz * (spread - 1.0 / spread));
        const double level = std::min(30.0, 0.6 / std::sqrt(bandwidth / (rate * 0.5)));
        const double v = band2.Step(band.Step(rnd.Bipolar())) * level;
        out[i] = static_cast<float>(v * amp * RiseGain(t, attack) * FallGain(t, gate, release));
    }
    return out;
}

} // namespace

double BaseFrequency(const Instrument& in) {
    if (in.base > 0.0) return in.base;
    switch (in.kind) {
    case InstrumentKind::Clapper:
        return 1750.0;
    case InstrumentKind::Drum:
        return 110.0;
    case InstrumentKind::Noise:
        return 800.0;
    case InstrumentKind::Flute:
        return 440.0;
    case InstrumentKind::MusicBox:
        return 880.0;
    case InstrumentKind::Pluck:
        return 220.0;
    }
    return 440.0;
}

std::vector<float> RenderNote(const Instrument& in, double frequency, double seconds, float velocity,
                              int rate, std::uint64_t seed) {
    Random rnd(seed);
    const double f = frequency > 0.0 ? frequency : BaseFrequency(in);
    switch (in.kind) {
    case InstrumentKind::Pluck:
        return Pluck(in, f, seconds, velocity, rate, rnd);
    case InstrumentKind::Clapper:
        return Clapper(in, f, velocity, rate, rnd);
    case InstrumentKind::Drum:
        return Drum(in, f, velocity, rate, rnd);
    case InstrumentKind::Flute:
        return Flute(in, f, seconds, velocity, rate, rnd);
    case InstrumentKind::MusicBox:
        return MusicBox(in, f, velocity, rate);
    case InstrumentKind::Noise:
        return Noise(in, f, seconds, velocity, rate, rnd);
    }
    return {};
}

} // namespace kami::synth
