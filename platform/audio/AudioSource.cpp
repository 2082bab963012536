/*
 * Plays a clip asset through a mixer voice that Awake creates when an AudioSystem is current. Game
 * code changes the public fields directly, and Sync copies whatever differs to the voice before
 * playback starts or its state is read. The playback calls are then forwarded to that voice.
 * Without a voice they do nothing, isPlaying is false and the sample queries fill their buffers
 * with zeros.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixerSource.h"
#include "platform/engine/Log.h"

namespace kami {

bool AudioClipAsset::TakeFrom(Asset& fresh) {
    auto* other = dynamic_cast<AudioClipAsset*>(&fresh);
    if (!other) return false;
    file = other->file;
    clip = other->clip;
    // Gives the new file its own attempt at decoding, even when the old one had failed.
    decodeTried = false;
    return true;
}

const std::shared_ptr<const AudioClip>& AudioClipAsset::Clip() const {
    if (!clip && !decodeTried && !file.empty()) {
        // Set before loading, so a file that fails is tried once rather than on every call; the
        // result then stays null until TakeFrom clears the flag.
        decodeTried = true;
        clip = AudioClip::Load(file);
    }
    return clip;
}

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

void AudioSource::Awake() {
    if (AudioSystem* audio = AudioSystem::Current()) {
        voice = std::make_unique<MixerSource>(audio->GetMixer());
        // The group is chosen once: a source does not move between groups while it plays.
        voice->SetGroup(audio->GetMixer().Group(outputGroup));
    }
    Sync();
    if (playOnAwake) Play();
}

void AudioSource::OnEnable() {
    // Resumes only what OnDisable paused: a source the game had paused itself was not playing
    // then, so it stays paused.
    if (pausedByDisable && voice) voice->Resume();
    pausedByDisable = false;
}

// A disabled source goes quiet where it is and picks up from there when enabled again.
void AudioSource::OnDisable() {
    if (voice && voice->IsPlaying()) {
        voice->Pause();
        pausedByDisable = true;
    }
}

// A field changed between calls reaches the voice at the next call that runs Sync. The first Sync
// to see an asset also calls its Clip(), so a clip set before Awake is loaded there even when
// playOnAwake is false.
void AudioSource::Sync() const {
    if (!voice) return;
    if (syncedClip != clip.get()) {
        syncedClip = clip.get();
        voice->SetClip(clip ? clip->Clip() : nullptr);
    }
    if (voice->Loop() != loop) voice->SetLoop(loop);
    if (voice->Pitch() != pitch) voice->SetPitch(pitch);
    if (voice->Volume() != volume) voice->SetVolume(volume);
    if (voice->Mute() != mute) voice->SetMute(mute);
}

void AudioSource::Play() {
    Sync();
    if (voice) voice->Play();
}

void AudioSource::Pause() {
    if (voice) voice->Pause();
}

void AudioSource::UnPause() {
    if (voice) voice->Resume();
}

void AudioSource::Stop() {
    if (voice) voice->Stop();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClipAsset>& oneShot, float volumeScale) {
    Sync();
    if (voice && oneShot) voice->PlayOnce(oneShot->Clip(), volumeScale);
}

bool AudioSource::isPlaying() const {
    Sync();
    return voice && voice->IsPlaying();
}

double AudioSource::time() const {
    return voice ? voice->Position() : 0;
}

void AudioSource::SetTime(double seconds) {
    if (voice) voice->SetPosition(seconds);
}

void AudioSource::GetOutputData(std::span<float> out, int channel) const {
    Sync();
    if (voice)
        voice->OutputSamples(out, channel);
    else
        std::fill(out.begin(), out.end(), 0.0f);
}

void AudioSource::GetSpectrumData(std::span<float> out, int channel, SpectrumWindow window) const {
    Sync();
    if (voice)
        voice->Spectrum(out, channel, window);
    else
        std::fill(out.begin(), out.end(), 0.0f);
}

KAMI_REGISTER_TYPES {
    Register<AudioSource>("AudioSource")
        .KAMI_FIELD(clip)
        .KAMI_FIELD(loop)
        .KAMI_FIELD(pitch)
        .KAMI_FIELD(volume)
        .KAMI_FIELD(mute)
        .KAMI_FIELD(playOnAwake)
        .KAMI_FIELD(outputGroup)
        .KAMI_METHOD(Play)
        .KAMI_METHOD(Stop)
        .KAMI_METHOD(Pause)
        .KAMI_METHOD(UnPause);
}

} // namespace kami
