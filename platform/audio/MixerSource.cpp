/*
 * Plays one clip and a pool of one-shots into the mixer's buffers and keeps a ring of the output
 * for analysis. Setters on the main thread change state under the mixer's lock; the mixer, already
 * holding that lock, calls Render and then Record for each block. Work that may allocate, such as
 * building filters or opening streams, is done before locking, and replaced clips and streams are
 * freed after unlocking. OutputSamples and Spectrum copy the newest part of the ring.
 */
#include "platform/audio/MixerSource.h"

#include "platform/audio/Mixer.h"
#include "platform/audio/Resampler.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kami {

MixerSource::MixerSource(Mixer& m)
    : mixer(&m), historyLeft(HistoryFrames, 0.0f), historyRight(HistoryFrames, 0.0f) {
    mixer->Attach(this);
}

MixerSource::~MixerSource() {
    if (mixer) mixer->Detach(this);
}

std::unique_lock<std::mutex> MixerSource::Lock() const {
    // A source outliving its mixer has nobody to race with.
    return mixer ? std::unique_lock<std::mutex>(mixer->mutex) : std::unique_lock<std::mutex>();
}

// Takes no lock, so the mixer can call it while holding its own. Every voice's clip is covered
// because each clip's sample rate gives its own step at the same pitch.
void MixerSource::PrepareFilters(int outputRate, float atPitch, const AudioClip* extra) const {
    auto prepare = [&](const AudioClip* c) {
        if (c && atPitch > 0.0f)
            Resampler::Prepare(static_cast<double>(atPitch) * c->SampleRate() / outputRate);
    };
    prepare(clip.get());
    prepare(extra);
    for (const OneShot& s : oneShots)
        prepare(s.clip.get());
}

// Reads the rate through SampleRate(), which locks the mixer, so this must run before Lock() in
// the caller. Without a mixer nothing renders and no filters are needed.
void MixerSource::PrepareFilters(float atPitch, const AudioClip* extra) const {
    if (mixer) PrepareFilters(mixer->SampleRate(), atPitch, extra);
}

void MixerSource::SetClip(std::shared_ptr<const AudioClip> c) {
    PrepareFilters(pitch, c.get());
    std::unique_ptr<ClipStream> s = ClipStream::Open(c);
    // Declared after `s`, and so destroyed first: the mutex is already free when the old stream
    // and clip, swapped into `s` and `c`, are released.
    auto lock = Lock();
    // The old clip is released here, on the main thread, never by the mixer.
    std::swap(clip, c);
    std::swap(stream, s);
    playing = false;
    position = 0.0;
}

void MixerSource::SetLoop(bool l) {
    auto lock = Lock();
    loop = l;
}

void MixerSource::SetPitch(float p) {
    if (std::isnan(p)) return;
    // Built before the new pitch becomes visible, so the next block finds its filter bank instead
    // of evaluating the kernel tap by tap.
    PrepareFilters(std::clamp(p, 0.0f, MaxPitch));
    auto lock = Lock();
    pitch = std::clamp(p, 0.0f, MaxPitch);
}

void MixerSource::SetVolume(float v) {
    if (std::isnan(v)) return;
    auto lock = Lock();
    volume = std::clamp(v, 0.0f, 1.0f);
}

void MixerSource::SetGroup(int g) {
    auto lock = Lock();
    group = std::clamp(g, 0, Mixer::MaxGroups - 1);
}

void MixerSource::SetMute(bool m) {
    auto lock = Lock();
    mute = m;
}

void MixerSource::Play() {
    PrepareFilters(pitch);
    auto lock = Lock();
    position = 0.0;
    if (stream) stream->Rewind();
    // Without a clip only the pause is lifted, which also lets paused one-shots continue.
    playing = clip != nullptr;
    paused = false;
}

void MixerSource::Pause() {
    auto lock = Lock();
    paused = true;
}

void MixerSource::Resume() {
    auto lock = Lock();
    paused = false;
}

void MixerSource::Stop() {
    // Both arrays are declared before the lock, so whatever is moved into them is destroyed after
    // the mutex is released and the audio thread doesn't wait for it.
    std::array<std::shared_ptr<const AudioClip>, MaxOneShots> released;
    std::array<std::unique_ptr<ClipStream>, MaxOneShots> closed;
    auto lock = Lock();
    playing = false;
    paused = false;
    position = 0.0;
    if (stream) stream->Rewind();
    for (std::size_t i = 0; i < oneShots.size(); ++i) {
        oneShots[i].active = false;
        released[i] = std::move(oneShots[i].clip);
        closed[i] = std::move(oneShots[i].stream);
    }
}

void MixerSource::PlayOnce(std::shared_ptr<const AudioClip> c, float volumeScale) {
    if (!c || c->Frames() == 0) return;
    PrepareFilters(pitch, c.get());
    std::unique_ptr<ClipStream> st = ClipStream::Open(c);
    auto lock = Lock();
    OneShot* slot = nullptr;
    for (OneShot& s : oneShots) {
        if (!s.active) {
            slot = &s;
            break;
        }
        // Tracks the lowest order seen so far, in case no slot is free. With orders 5 to 20 all
        // active, the voice with order 5 is replaced and the new one gets 21.
        if (!slot || s.order < slot->order) slot = &s;
    }
    std::swap(slot->clip, c);
    std::swap(slot->stream, st);
    slot->position = 0.0;
    slot->volumeScale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
    slot->order = ++oneShotCount;
    slot->active = true;
}

bool MixerSource::IsPlaying() const {
    auto lock = Lock();
    if (paused) return false;
    if (playing) return true;
    return std::any_of(oneShots.begin(), oneShots.end(), [](const OneShot& s) { return s.active; });
}

double MixerSource::Position() const {
    auto lock = Lock();
    return clip ? position / clip->SampleRate() : 0.0;
}

void MixerSource::SetPosition(double seconds) {
    auto lock = Lock();
    if (!clip || !std::isfinite(seconds)) return;
    const double frames = static_cast<double>(clip->Frames());
    // Stops at the last frame, so seeking past the end doesn't land outside the clip: 12 s into a
    // 10 s clip at 44100 Hz gives frame 440999. An empty clip gives 0.
    position = std::clamp(seconds * clip->SampleRate(), 0.0, std::max(frames - 1.0, 0.0));
    if (stream) stream->Rewind();
}

bool MixerSource::Render(float* left, float* right, int frames, int outputRate) {
    if (paused) return false;
    const bool mainVoice = playing && clip;
    const bool anyOneShot =
        std::any_of(oneShots.begin(), oneShots.end(), [](const OneShot& s) { return s.active; });
    if (!mainVoice && !anyOneShot) return false;
    // Silent voices still go through advance below, so they end or loop on time and are at the
    // right place when unmuted. The buffers are left uncleared then, and the false result tells
    // the mixer to ignore them.
    const bool audible = !mute && volume > 0.0f;
    if (audible) {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
    }
    auto advance = [&](const AudioClip& c, ClipStream* st, double& pos, bool looping, float gain) {
        // Clip frames consumed per output frame: a 44100 Hz clip at pitch 1 into 48000 Hz gives
        // 0.91875. At pitch 0 the step is 0 and the voice is held in place but stays alive.
        const double step = static_cast<double>(pitch) * c.SampleRate() / outputRate;
        if (step <= 0.0) return true;
        if (st) {
            if (audible && gain > 0.0f)
                return Resampler::Render(*st, pos, step, looping, gain, left, right, frames);
            return Resampler::Skip(*st, pos, step, looping, frames);
        }
        if (audible && gain > 0.0f)
            return Resampler::Render(c, pos, step, looping, gain, left, right, frames);
        return Resampler::Skip(c, pos, step, looping, frames);
    };
    if (mainVoice && !advance(*clip, stream.get(), position, loop, volume)) {
        playing = false;
        position = 0.0;
    }
    for (OneShot& s : oneShots) {
        // A finished one-shot keeps its clip until the main thread reuses the slot, so the audio
        // thread never frees memory.
        if (s.active && !advance(*s.clip, s.stream.get(), s.position, false, volume * s.volumeScale))
            s.active = false;
    }
    return audible;
}

void MixerSource::Record(const float* left, const float* right, int frames, bool silent) {
    // Leaving historyWrite where it is does no harm here, since a ring of zeros reads the same
    // from any start.
    if (silent && silentRun >= HistoryFrames) return; // already all zeros
    std::size_t remaining = static_cast<std::size_t>(frames);
    std::size_t offset = 0;
    // A block longer than the ring would overwrite its own beginning, so only its last
    // HistoryFrames frames are stored.
    if (remaining > HistoryFrames) {
        offset = remaining - HistoryFrames;
        remaining = HistoryFrames;
    }
    while (remaining > 0) {
        // Stops at the end of the ring; what is left goes to the front on the next turn.
        const std::size_t chunk = std::min(remaining, HistoryFrames - historyWrite);
        if (silent) {
            std::fill_n(historyLeft.begin() + historyWrite, chunk, 0.0f);
            std::fill_n(historyRight.begin() + historyWrite, chunk, 0.0f);
        } else {
            std::memcpy(historyLeft.data() + historyWrite, left + offset, chunk * sizeof(float));
            std::memcpy(historyRight.data() + historyWrite, right + offset, chunk * sizeof(float));
        }
        historyWrite = (historyWrite + chunk) % HistoryFrames;
        offset += chunk;
        remaining -= chunk;
    }
    // One block with sound resets the run, and silence is then written again until the whole ring
    // has been zeroed.
    silentRun = silent ? silentRun + static_cast<std::size_t>(frames) : 0;
}

// The caller must hold the lock, because Record moves historyWrite and overwrites the ring.
void MixerSource::CopyHistory(float* out, std::size_t count, int channel) const {
    const std::vector<float>& history = channel == 0 ? historyLeft : historyRight;
    std::size_t lead = 0;
    if (count > HistoryFrames) {
        lead = count - HistoryFrames;
        std::fill_n(out, lead, 0.0f);
        count = HistoryFrames;
    }
    // HistoryFrames is added first because the subtraction is unsigned and could wrap. In a ring
    // of 8 with historyWrite 3 and count 5, start is 6: two frames come from 6 and 7, then three
    // from 0 to 2.
    const std::size_t start = (historyWrite + HistoryFrames - count) % HistoryFrames;
    const std::size_t first = std::min(count, HistoryFrames - start);
    std::memcpy(out + lead, history.data() + start, first * sizeof(float));
    std::memcpy(out + lead + first, history.data(), (count - first) * sizeof(float));
}

void MixerSource::OutputSamples(std::span<float> out, int channel) const {
    if (channel < 0 || channel > 1) {
        Log::Once("audio-output-channel", LogLevel::Error,
                  "Audio: output data asked for channel " + std::to_string(channel) +
                      "; there are channels 0 and 1");
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    auto lock = Lock();
    CopyHistory(out.data(), out.size(), channel);
}

void MixerSource::Spectrum(std::span<float> out, int channel, SpectrumWindow window) const {
    if (!SpectrumAnalyzer::ValidBinCount(out.size()) || channel < 0 || channel > 1) {
        Log::Once(
            "audio-spectrum-size", LogLevel::Error,
            "Audio: spectrum needs a power-of-two bin count from 64 to 8192 and channel 0 or 1 (asked for " +
                std::to_string(out.size()) + " bins of channel " + std::to_string(channel) + ")");
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    // Resized before locking, so a possible allocation doesn't hold up the mixer. The analysis
    // also runs on this copy after the lock is gone.
    analysisBlock.resize(2 * out.size());
    {
        auto lock = Lock();
        CopyHistory(analysisBlock.data(), analysisBlock.size(), channel);
    }
    analyzer.Analyze(analysisBlock, out, window);
}

} // namespace kami
