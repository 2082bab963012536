#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kami::synth {

enum class InstrumentKind { Pluck, Clapper, Drum, Flute, MusicBox, Noise };

// A voice of the score with its sound settings. Times are in seconds as heard, frequencies in Hz
// as heard: the renderer takes care of the game's playback pitch.
struct Instrument {
    std::string name;
    InstrumentKind kind = InstrumentKind::Pluck;
    float gain = 1.0f;
    float pan = 0.0f;     // -1 left .. 1 right
    float attack = 0.0f;  // 0 = the kind's own
    float release = 0.0f; // 0 = the kind's own
    float decay = 0.0f;   // ring time to -60 dB; 0 = the kind's own
    float hold = 0.0f;    // a pluck rings at least this long before it is damped
    float tone = 0.5f;    // brightness 0..1
    float glide = 0.0f;   // semitones the pitch moves over the note (flute, noise, drum)
    float vibrato = 0.0f; // depth in semitones (flute)
    float breath = 0.25f; // share of breath noise (flute)
    float width = 1.0f;   // noise band width, in octaves
    float send = 1.0f;    // reverb send
    double base = 0.0;    // Hz played by an unpitched hit `x`; 0 = the kind's own
};

struct Note {
    double start = 0.0;     // beats
    double length = 0.0;    // beats
    double frequency = 0.0; // Hz as heard
    float velocity = 1.0f;
    int instrument = 0;
    int line = 0;
};

struct Score {
    std::string name;
    int sampleRate = 44100; // rate written to the file
    int channels = 2;
    double pitch = 1.0;  // the pitch the game plays the file at
    double tempo = 60.0; // beats per minute as heard
    double length = 0.0; // beats; 0 = up to the end of the last note
    double bar = 0.0;    // beats to the bar; 0 = not given
    bool loop = false;
    double tail = 0.5;     // seconds after `length` for a score that does not loop
    double fadeOut = 0.03; // seconds, end of a score that does not loop
    double peak = -3.0;    // dBFS the loudest sample is brought to
    float reverb = 0.15f;  // wet level
    float room = 0.5f;     // 0..1
    std::uint32_t seed = 1;
    int quality = 2; // Vorbis quality the render script encodes with
    std::vector<Instrument> instruments;
    std::vector<Note> notes;

    // Seconds as heard per beat.
    double BeatSeconds() const { return 60.0 / tempo; }
    // The rate the sound is computed at: heard time at the file's rate times the playback pitch.
    int RenderRate() const { return static_cast<int>(sampleRate * pitch + 0.5); }
};

} // namespace kami::synth
