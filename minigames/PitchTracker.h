#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"

#include <string>
#include <vector>

namespace kami {
class AudioSource;
class Text;
} // namespace kami

// A spectrum bin that may be the sound's fundamental.
struct Peak {
    float amplitude = 0;
    int index = -1;
    Peak() = default;
    Peak(float _frequency, int _index) : amplitude(_frequency), index(_index) {}
};

// Strongest first.
struct AmpComparer {
    bool operator()(const Peak& a, const Peak& b) const { return a.amplitude > b.amplitude; }
};

// Lowest bin first.
struct IndexComparer {
    bool operator()(const Peak& a, const Peak& b) const { return a.index < b.index; }
};

// Listens to the sound its own node's source plays: every frame the loudness of the last block of
// samples, the pitch of the strongest low peak of a Blackman-Harris spectrum, and the musical note
// of that pitch; for every note recognised, a copy of `pos` appears at the note's place across
// the screen, for the player to tap.
class PitchTracker final : public kami::Component {
public:
    KAMI_ENUM(Note, None = 0, C, CS, D, DS, E, F, FS, G, GS, A, AS, B);

    // Copies alive at once at the most: the oldest goes to make room for a new one.
    static constexpr int maxLiveNotes = 64;

    float rmsValue = 0;
    float dbValue = 0;
    float pitchValue = 0;
    int qSamples = 1024;
    int binSize = 1024;
    float refValue = 0.1f;
    float threshold = 0.01f;
    std::vector<Peak> peaks;
    std::vector<float> samples;
    std::vector<float> spectrum;
    int samplerate = 0;
    kami::Ref<kami::Text> display;
    kami::Ref<kami::Text> displaPitch;
    bool mute = true;
    // The mixer group the analysed source plays into: silenced at the first activation, so the
    // analysis hears it and the player does not; the rest of the game is left as it is.
    std::string masterMixer;
    kami::Ref<kami::AudioSource> aS;
    kami::RoutineHandle PauseASCO;
    float sensitivity = 0;
    kami::Ref<kami::Node> pos;
    kami::Vector2 offsetPos{9999, 9999};
    bool onlyMidAndHighNotes = false, onlyMidNotes = false, onlyHighNotes = false, waitForSong = false;
    Note musicNote = Note::None;
    kami::RoutineHandle WaitAndNewNoteCO;
    kami::Vector2 noteOffsetPos{80, 0};
    kami::RoutineHandle CheckPitchCO;

    void AnalyzeSound();
    kami::Routine GetNotes(float pitch);
    void ShowClickable();
    [[nodiscard]] kami::Vector2 NotePosition() const;
    void PlayAudioSource();
    kami::Routine PauseAS(float time);

    // The note of a pitch, and the text it is shown with; None (and no text) below the lowest C,
    // and at exactly the top of the table.
    struct Naming {
        Note note = Note::None;
        const char* text = nullptr;
    };
    [[nodiscard]] static Naming NoteOf(float pitch, float sensitivity = 0);
    // The readout: "RMS: 0.10 (0.0 dB)\nPitch: 440 Hz".
    [[nodiscard]] static std::string Readout(float rms, float db, float pitch);
    // The copies of `pos` alive now, and the most there have been at once.
    [[nodiscard]] int LiveNotes();
    int mostLiveNotes = 0;

    void OnEnable() override;
    void Update() override;

private:
    bool activated = false;
    std::vector<float> block;
    std::vector<kami::Ref<kami::Node>> liveNotes;
};
