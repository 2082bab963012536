#pragma once

#include "platform/engine/Component.h"

#include <string>
#include <vector>

namespace kami {
class AudioSource;
class Text;
} // namespace kami

class PitchTracker;

// A note the pitch tracker put up: it falls at its speed, goes once below the screen, and scores
// when tapped.
class FallingNote final : public kami::Component {
public:
    float speed = 320; // canvas units a second

    void Tap();
    void Update() override;
};

// The game of notes: a melody plays twice, once silently for the tracker, which puts up its notes
// as they come, and a moment later aloud, so that a note reaches the line as it is heard. Each
// note tapped scores a point; the best score is kept in the preferences.
class NoteGame final : public kami::Component {
public:
    static inline const char* bestKey = "NoteGameBest";

    kami::Ref<PitchTracker> tracker;
    kami::Ref<kami::AudioSource> listened; // the tracker's own source, in the silenced group
    kami::Ref<kami::AudioSource> heard;
    float heardDelay = 2.5f; // seconds from a note appearing to its sound
    kami::Ref<kami::Text> scoreText, bestText, playText;
    // Indexed by the language (English, Chinese, Japanese).
    std::vector<std::string> scoreLabel, bestLabel, playLabel, againLabel;
    kami::Ref<kami::Node> startButton, endPanel;

    int score = 0;
    int best = 0;
    bool playing = false;

    // Shows the game (from the menus), and takes it away again.
    void Open();
    void Close();
    void Begin();
    void Hit();
    void Stop();

    [[nodiscard]] static NoteGame* Current() { return current.Get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    // The game's music is held while the tune plays (the start music, or the manager's channel),
    // and goes on when the panel closes.
    void HoldMusic(bool hold);
    std::vector<kami::Ref<kami::AudioSource>> heldMusic;
    void ShowScores();
    [[nodiscard]] static const std::string& Label(const std::vector<std::string>& labels);
    void End();
    static inline kami::Ref<NoteGame> current;
    double elapsed = 0;
    bool heardStarted = false;
};
