/*
 * Runs the note-tapping round and its falling notes. Open shows the panel and pauses the music,
 * Begin resets the score and starts the silent source, and Update starts the audible one after
 * heardDelay and calls End when the tune is over. Notes find the running game through the static
 * current reference and report taps to Hit. Stop only halts a round; End also stores a new best
 * score.
 */
#include "minigames/NoteGame.h"

#include "core/NewGameManager.h"
#include "core/StartMusicSingleton.h"
#include "minigames/PitchTracker.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/store/Preferences.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Text.h"
#include "startup/LanguageSetting.h"

#include <algorithm>

void FallingNote::Update() {
    GetNode()->rect.anchoredPosition.y -= speed * GetEngine().time.deltaTime;
    // Gone once wholly below the screen (its copies stand from the top edge, centred anchors).
    // (the screen's height in the canvas's units, whatever the window's size)
    const kami::Node* root = GetNode();
    while (root->Parent())
        root = root->Parent();
    // With centred anchors the lower edge lies at minus half the root's height. For a root 1920
    // high and a note 100 high, the note goes at y = -1060.
    const float bottom = -kami::RectSize(*root).y / 2 - GetNode()->rect.sizeDelta.y;
    if (GetNode()->rect.anchoredPosition.y < bottom) GetEngine().Destroy(GetNode());
}

// A second tap on a note already marked for destruction is ignored, so a note scores at most once.
// Outside a round Hit adds nothing, but the note still goes.
void FallingNote::Tap() {
    if (GetNode()->IsBeingDestroyed()) return;
    if (NoteGame* game = NoteGame::Current()) game->Hit();
    GetEngine().Destroy(GetNode());
}

void NoteGame::Awake() {
    best = kami::Preferences::GetInt(bestKey, 0);
}

void NoteGame::OnEnable() {
    current = this;
    ShowScores();
    if (kami::Node* end = endPanel.Get()) end->SetActive(false);
    if (kami::Node* start = startButton.Get()) start->SetActive(true);
}

// Close has usually done this work already; repeating it is harmless, since Stop needs a running
// round and the list of held music is then empty. The reference is cleared only if no other game
// has replaced it.
void NoteGame::OnDisable() {
    Stop();
    HoldMusic(false);
    if (current.Get() == this) current = nullptr;
}

// A list without an entry for the language falls back to its first label, and an empty list gives
// an empty text. The result refers into the list passed in, so it must not outlive it.
const std::string& NoteGame::Label(const std::vector<std::string>& labels) {
    static const std::string none;
    if (labels.empty()) return none;
    const auto i = static_cast<std::size_t>(std::clamp(LanguageSetting::languageInt, 0, 2));
    return i < labels.size() ? labels[i] : labels.front();
}

void NoteGame::ShowScores() {
    if (kami::Text* t = scoreText.Get()) t->text = Label(scoreLabel) + " " + std::to_string(score);
    if (kami::Text* t = bestText.Get()) t->text = Label(bestLabel) + " " + std::to_string(best);
    if (kami::Text* t = playText.Get()) t->text = Label(score > 0 ? againLabel : playLabel);
}

void NoteGame::Open() {
    GetNode()->SetActive(true);
    HoldMusic(true);
}

void NoteGame::Close() {
    Stop();
    HoldMusic(false);
    GetNode()->SetActive(false);
}

void NoteGame::HoldMusic(bool hold) {
    if (!hold) {
        for (auto& music : heldMusic)
            if (kami::AudioSource* s = music.Get()) s->UnPause();
        heldMusic.clear();
        return;
    }
    kami::AudioSource* playing[] = {
        StartMusicSingleton::instance ? StartMusicSingleton::instance->aS.Get() : nullptr,
        NewGameManager::instance ? NewGameManager::instance->bgmAs.Get() : nullptr};
    // Only sources playing now are paused and remembered, so closing the panel does not start
    // music that was silent before.
    for (kami::AudioSource* s : playing)
        if (s && s->isPlaying()) {
            s->Pause();
            heldMusic.emplace_back(s);
        }
}

void NoteGame::Begin() {
    score = 0;
    elapsed = 0;
    heardStarted = false;
    playing = true;
    ShowScores();
    if (kami::Node* start = startButton.Get()) start->SetActive(false);
    if (kami::Node* end = endPanel.Get()) end->SetActive(false);
    if (kami::AudioSource* s = listened.Get()) s->Play();
}

void NoteGame::Hit() {
    if (!playing) return;
    ++score;
    ShowScores();
}

// Does not touch the best score, so a round cut short by Close or OnDisable is not recorded.
void NoteGame::Stop() {
    if (!playing) return;
    playing = false;
    if (kami::AudioSource* s = listened.Get()) s->Stop();
    if (kami::AudioSource* s = heard.Get()) s->Stop();
}

// The best score is updated before ShowScores so that the texts show the new record at once.
void NoteGame::End() {
    Stop();
    if (score > best) {
        best = score;
        kami::Preferences::SetInt(bestKey, best);
        kami::Preferences::Save();
    }
    ShowScores();
    if (kami::Node* end = endPanel.Get()) end->SetActive(true);
    if (kami::Node* start = startButton.Get()) start->SetActive(true);
}

void NoteGame::Update() {
    if (!playing) return;
    elapsed += GetEngine().time.deltaTime;
    kami::AudioSource* loud = heard.Get();
    if (!heardStarted && elapsed >= heardDelay) {
        heardStarted = true;
        if (loud) loud->Play();
    }
    kami::AudioSource* quiet = listened.Get();
    // The length comes from the silent source's clip. With a delay of 2.5 s and a clip of 60 s the
    // round ends from 62.5 s on, once the audible source has stopped; without a clip the length is
    // 0.
    const double length = quiet && quiet->clip ? quiet->clip->Length() : 0;
    // Over when the heard melody has ended and its last notes had the time to fall.
    if (heardStarted && elapsed >= heardDelay + length && !(loud && loud->isPlaying())) End();
}

KAMI_REGISTER_TYPES {
    kami::Register<FallingNote>("FallingNote").KAMI_FIELD(speed).KAMI_METHOD(Tap);
    kami::Register<NoteGame>("NoteGame")
        .KAMI_FIELD(tracker)
        .KAMI_FIELD(listened)
        .KAMI_FIELD(heard)
        .KAMI_FIELD(heardDelay)
        .KAMI_FIELD(scoreText)
        .KAMI_FIELD(bestText)
        .KAMI_FIELD(playText)
        .KAMI_FIELD(scoreLabel)
        .KAMI_FIELD(bestLabel)
        .KAMI_FIELD(playLabel)
        .KAMI_FIELD(againLabel)
        .KAMI_FIELD(startButton)
        .KAMI_FIELD(endPanel)
        .KAMI_RUNTIME(score)
        .KAMI_RUNTIME(best)
        .KAMI_RUNTIME(playing)
        .KAMI_METHOD(Open)
        .KAMI_METHOD(Close)
        .KAMI_METHOD(Begin)
        .KAMI_METHOD(Stop);
}
