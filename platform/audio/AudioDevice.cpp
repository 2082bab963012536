#include "platform/audio/AudioDevice.h"

#include "platform/audio/Mixer.h"
#include "platform/engine/Log.h"

#include <SDL.h>

#include <span>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

namespace kami {
namespace {

// libasound prints its own diagnostics to standard error while SDL probes for a device (a dozen
// lines on a machine without a sound card), on top of the one line we log. SDL loads the library
// by name at run time, so installing a silent handler in that same instance keeps the log to our
// line; SDL's error string still says what ALSA reported.
#if defined(__linux__) && !defined(__ANDROID__)
void IgnoreAlsaDiagnostic(const char*, int, const char*, int, const char*, ...) {}
#endif

void SilenceAlsaDiagnostics() {
#if defined(__linux__) && !defined(__ANDROID__)
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!alsa) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(IgnoreAlsaDiagnostic);
        return true; // the library stays loaded for the handler's lifetime
    }();
    (void)done;
#endif
}

} // namespace

AudioDevice::AudioDevice(Mixer& m) : mixer(m), fallback(m) {
    SilenceAlsaDiagnostics();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarning(std::string("Audio: no sound device (") + SDL_GetError() + "); the game plays silently");
        return;
    }
    subsystem = true;
    SDL_AudioSpec want{};
    want.freq = Mixer::DefaultSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::Channels;
    want.samples = 1024;
    want.callback = [](void* user, Uint8* stream, int length) { Callback(user, stream, length); };
    want.userdata = this;
    SDL_AudioSpec have{};
    // Format and channel count are converted by SDL if the device differs; the rate is ours to
    // follow, so no resampling happens twice.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        LogWarning(std::string("Audio: no sound device (") + SDL_GetError() + "); the game plays silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem = false;
        return;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name ? name : "";
    mixer.SetSampleRate(have.freq);
    LogInfo("Audio: " + driver + " output at " + std::to_string(have.freq) + " Hz");
    SDL_PauseAudioDevice(device, 0);
}

AudioDevice::~AudioDevice() {
    // Closing waits for a running callback, so the mixer is never touched after this.
    if (device) SDL_CloseAudioDevice(device);
    if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Advance(double seconds) {
    if (!device) fallback.Advance(seconds);
}

void AudioDevice::Callback(void* user, std::uint8_t* stream, int length) {
    auto* self = static_cast<AudioDevice*>(user);
    self->mixer.Mix(
        std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(length) / sizeof(float)));
}

} // namespace kami
