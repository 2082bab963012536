#include "story/NewDialogueManager.h"

#include "core/GeneralUIScript.h"
#include "core/NewGameManager.h"
#include "core/NewSceneScript.h"
#include "core/RandomScnManager.h"
#include "core/ScnGroups.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/store/ReadLines.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "story/BubbleLayout.h"
#include "story/DialogueScript.h"
#include "story/NewNotify.h"
#include "story/ReadingPace.h"
#include "story/SituationScript.h"

#include <string_view>

using kami::Vector2;

namespace {

// One piece of a line's text: a character (one code point, as the text widget decodes it) or one
// of the line's own colour tags, which the widget does not show.
struct Piece {
    // Byte offset and length within the string that was split, so a piece is meaningful only
    // together with that same string.
    std::size_t begin, size;
    bool tag;
};

// Reads the length from the lead byte: 0xE3 shifted right by 4 is 14, which means three bytes. A
// stray continuation byte, or a sequence cut off by the end of the string, counts as one byte, so
// the caller moves forward by at least one each time.
std::size_t CodePointSize(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) return 1;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
            return 1; // malformed: the widget takes one byte
    return len;
}

// Splits the line as the widget reads it: a well-formed opening colour tag, and a closing tag
// while one is open, are tags; everything else is characters.
std::vector<Piece> Pieces(std::string_view s) {
    std::vector<Piece> out;
    int open = 0;
    std::vector<kami::StyledChar> scratch;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '<') {
            if (s.substr(i).starts_with("<color=")) {
                const std::size_t close = s.find('>', i);
                if (close != std::string_view::npos) {
                    const std::string_view candidate = s.substr(i, close - i + 1);
                    // The widget's own parser decides: if the candidate yields no visible
                    // character, it is a tag. A malformed one falls through, and its '<' becomes
                    // an ordinary character.
                    kami::ParseRichText(candidate, true, {}, scratch);
                    if (scratch.empty()) {
                        out.push_back({i, candidate.size(), true});
                        ++open;
                        i += candidate.size();
                        continue;
                    }
                }
            } else if (open > 0 && s.substr(i).starts_with(NewDialogueManager::closingTag)) {
                // The 8 has to equal the byte length of closingTag, which has just been matched
                // here. With no tag open, the same text is split into plain characters instead.
                out.push_back({i, 8, true});
                --open;
                i += 8;
                continue;
            }
        }
        const std::size_t n = CodePointSize(s, i);
        out.push_back({i, n, false});
        i += n;
    }
    return out;
}

void ShowNode(kami::Node* n, bool on) {
    if (n) n->SetActive(on);
}

void ShowButton(const kami::Ref<kami::Button>& b, bool on) {
    if (kami::Button* button = b.Get()) button->GetNode()->SetActive(on);
}

} // namespace

// ---- the typewriter's text ----------------------------------------------------------------------

int NewDialogueManager::CharacterCount(const std::string& message) {
    // Counts code points rather than bytes and leaves tags out, so the result is in the same unit
    // as the `revealed` argument of HiddenFrom.
    int n = 0;
    for (const Piece& p : Pieces(message))
        n += p.tag ? 0 : 1;
    return n;
}

std::string NewDialogueManager::HiddenFrom(const std::string& message, int revealed, const char* openingTag) {
    // The revealed part keeps the line's own tags; the hidden rest is one run under the hiding tag
    // without them, so that no tag of the line can end the hiding early. Line breaks stay where
    // they are: colour tags take no room.
    std::string out;
    out.reserve(message.size() + 32);
    int shown = 0;
    bool hiding = false;
    for (const Piece& p : Pieces(message)) {
        // Hiding begins only in front of a character, so tags sitting at the border still go to
        // the revealed part. With a colour tag followed by "ab" and revealed 0, the result is the
        // colour tag, openingTag, "ab", closingTag; with revealed 1, openingTag moves between "a"
        // and "b".
        if (!hiding && !p.tag && shown == revealed) {
            out += openingTag;
            hiding = true;
        }
        if (hiding && p.tag) continue;
        out.append(message, p.begin, p.size);
        if (!p.tag) ++shown;
    }
    // Reached without hiding when revealed is at least the character count; an empty hidden run is
    // added so that closingTag has its partner.
    if (!hiding) out += openingTag;
    out += closingTag;
    return out;
}

// ---- start-up -----------------------------------------------------------------------------------

// The bubble's rest position, read once, before any line moves the bubble: the lines place it
// relative to this. A private presenter may be handed its first lines before it has woken (the
// end-scene group starts its dialogue as its object is shown, before the presenter inside it).
void NewDialogueManager::RecordBubbleRest() {
    if (bubbleRestRecorded) return;
    if (kami::Node* bubble = dialogueAnimRect.Get()) {
        oriPos = bubble->rect.anchoredPosition;
        bubbleRestRecorded = true;
    }
}

void NewDialogueManager::Awake() {
    RecordBubbleRest();
}

void NewDialogueManager::Start() {
    if (individualDialogue) return;
    ListenToButtons();
}

// The main presenter serves the game manager's buttons. It takes them again whenever it starts
// a dialogue: leaving a chapter (Reset) or a skip in an end-scene group takes its handlers off,
// and it would otherwise never hear the button again.
void NewDialogueManager::ListenToButtons() {
    NewGameManager* gm = NewGameManager::instance.Get();
    if (!gm) {
        kami::Log::Once("dialogue-no-manager", kami::LogLevel::Warning,
                        "the main dialogue presenter found no game manager; it has no buttons");
        return;
    }
    // From here on this is the presenter that others reach through the game manager, until Reset
    // withdraws it.
    gm->dialogueManager = this;
    const kami::Ref<NewDialogueManager> self = this;
    dialogueButton = gm->dialogueButton;
    if (kami::Button* b = dialogueButton.Get()) {
        // Removing the handler before adding it keeps a single one per button, however often a
        // dialogue is started. The handler looks the presenter up through its reference at the
        // time of the press, so a press finding none does nothing.
        b->onClick.RemoveListener(this, "NextDialogue");
        b->onClick.AddListener(this, "NextDialogue", [self] {
            if (NewDialogueManager* p = self.Get()) p->NextDialogue();
        });
    } else {
        kami::Log::Once("dialogue-no-button", kami::LogLevel::Warning,
                        "the game manager has no dialogue button; the dialogue advances only by screen taps");
    }
    skipButton = gm->skipButton;
    if (kami::Button* b = skipButton.Get()) {
        b->onClick.RemoveListener(this, "SkipStory");
        b->onClick.AddListener(this, "SkipStory", [self] {
            if (NewDialogueManager* p = self.Get()) p->SkipStory();
        });
    } else {
        kami::Log::Once("dialogue-no-skip", kami::LogLevel::Warning, "the game manager has no skip button");
    }
}

// ---- the list -----------------------------------------------------------------------------------

DialogueScript* NewDialogueManager::Line(int index) const {
    // Null stands both for an index outside the list and for an unset entry. Callers that need to
    // tell them apart also compare the index with Count(): an unset entry is typed as an empty
    // line, while an index past the end types nothing.
    return index >= 0 && index < Count() ? dialogues[index].Get() : nullptr;
}

void NewDialogueManager::StartDialogue(const std::vector<kami::Ref<DialogueScript>>& d) {
    RecordBubbleRest();
    if (!individualDialogue) ListenToButtons();
    ownsTyping = false;
    ShowBubble(true);
    SetDialogueBtn(false, true);
    dialogues = d;
    clickCount = 0;
    typing = false;
    // A list without lines is complete at its first advance.
    if (dialogues.empty()) {
        CompleteDialogue();
        return;
    }
    NextDialogue();
}

// Swaps the list without touching the bubble's visibility. Unlike StartDialogue it releases typing
// only if this presenter's own typewriter was running; if another presenter holds the flag, the
// new list is in place but its first line waits for a later advance.
void NewDialogueManager::ResetDialogue(const std::vector<kami::Ref<DialogueScript>>& dialogue) {
    dialogues = dialogue;
    clickCount = 0;
    StopTypeText();
    if (dialogues.empty()) {
        CompleteDialogue();
        return;
    }
    NextDialogue();
}

void NewDialogueManager::NextDialogue() {
    if (typing || dialogues.empty()) return;
    StopTypeText();
    // Only the main presenter plays scene animations: a private one has no scene of its own, and
    // the scene that happens to be current belongs to the main dialogue.
    NewSceneScript* scene = individualDialogue ? nullptr : NewGameManager::currentScene.Get();
    if (clickCount == 0 && scene)
        if (DialogueScript* first = Line(0); first && !first->sceneAnimName.empty()) playingScene = true;

    DialogueScript* line = Line(clickCount);
    const bool inList = clickCount < Count();
    if (line) {
        if (line->shakeDialogue) shakedialogue = true;
        if (line->pauseClick && scene) scene->pauseClick = true;
        if (kami::Node* arrow = arrowDirection.Get(); arrow && !arrow->ActiveSelf()) arrow->SetActive(true);
        if (line->arrowDir == 0) {
            SetBubbleTrigger("Thoughts");
            setThoughts = true;
        } else {
            if (kami::Node* arrow = arrowDirection.Get())
                arrow->rect.localEulerAngles = {0, 0, line->arrowDir};
            SetBubbleTrigger("Pop");
            setThoughts = false;
        }
        Vector2 target = oriPos;
        if (!(line->toPos == Vector2{0, 0})) target += line->toPos;
        // A bubble that fits itself to its lines is sized to this one and kept on the stage, and
        // its pointer aims at the speaker.
        if (BubbleLayout* layout = Layout()) {
            const BubbleArea* place = line->GetNode()->GetComponent<BubbleArea>();
            target = layout->Fit(target, line->dialogues.GetLanguage(), line->arrowDir == 0,
                                 place ? place->area.Get() : nullptr);
            layout->Follow(SpeakerNode(*line));
        }
        privateToPos = target;
        if (kami::Node* bubble = dialogueAnimRect.Get()) bubble->rect.anchoredPosition = target;
    }
    ShowButton(dialogueButton, false);

    if (playingScene && scene && inList) {
        StopTypeText();
        const std::string text = line ? line->GetDialogue() : std::string();
        NoteShownLine();
        typeCO = StartRoutine(TypeText(text));
        if (line) scene->PlayScene(line->sceneAnimName, 1, line->continuesDirectly);
        playingScene = false;
        return;
    }
    playingScene = false;

    if (dialogueDone) {
        CompleteDialogue();
        return;
    }
    if (GetEngine().Routines().IsRunning(DialogueBubbleCO)) StopRoutine(DialogueBubbleCO);
    DialogueBubbleCO = {};
    if (individualDialogue) {
        DialogueBubbleCO = StartRoutine(DialogueBubbleAnimate({0, 0}, privateToPos));
    } else if (inList) {
        // A narrator has no rectangle to fly in from: the bubble stays at its target.
        const Vector2 from = line && line->rect ? line->GetAnchoredPos() : privateToPos;
        DialogueBubbleCO = StartRoutine(DialogueBubbleAnimate(from, privateToPos));
    }
    if (inList) {
        const std::string text = line ? line->GetDialogue() : std::string();
        NoteShownLine();
        typeCO = StartRoutine(TypeText(text));
    }
}

void NewDialogueManager::ContinueDialogue(bool instant) {
    // A line typed while its scene animation still held the dialogue could not ask for the next
    // line's own animation then: once that animation has played through, the next advance asks
    // for it (a line still typing asks for it itself when it is typed).
    DialogueScript* next = typing ? nullptr : Line(clickCount);
    playingScene = !individualDialogue && clickCount < Count() && next && !next->sceneAnimName.empty();
    // The scene animation of a list's last line may have kept the typewriter from marking the list
    // done (a scene with pauseClick shows no buttons): the list is done all the same, or the
    // advance after it would find nothing to show and the dialogue would stand still.
    if (clickCount >= Count() && Count() > 0) dialogueDone = true;
    if (!instant) {
        SetDialogueBtn(true, true);
        return;
    }
    // A scene animation shorter than its line's typing (a slow frame rate stretches the typing)
    // would be told to go on while the line still types, and the advance would be lost: it goes
    // on as soon as the line is typed.
    if (typing && ownsTyping) {
        continueWhenTyped = true;
        return;
    }
    NextDialogue();
}

void NewDialogueManager::CompleteDialogue() {
    HideDialogue(false, true);
    clickCount = 0;
    NewGameManager* gm = NewGameManager::instance.Get();
    if (individualDialogue) {
        if (!dialogues.empty())
            if (DialogueScript* last = dialogues.back().Get()) last->SetIndividualEnd();
        RandomScnManager* ends = gm ? gm->endScnManager.Get() : nullptr;
        if (ScnGroups* group = ends ? ends->CurrentScnGroup(false) : nullptr)
            group->Actions(ScnGroups::CheckEnd::None);
    } else if (gm) {
        gm->EndScene();
    }
    dialogues.clear();
    dialogueDone = false;
}

// ---- hiding, skipping, resetting --------------------------------------------------------------

void NewDialogueManager::HideDialogue(bool hideAnimRect, bool setTyping) {
    // Emptying the text is also a signal: a running typewriter checks for it before each letter
    // and leaves its loop. Passing true for setTyping leaves the shared flag as it is; false
    // clears it even if another presenter holds it.
    SetText("");
    SetBubbleTrigger("Still");
    if (!setTyping) {
        typing = false;
        ownsTyping = false;
    }
    if (hideAnimRect) ShowBubble(false);
}

void NewDialogueManager::SkipStory() {
    // Done first so that the typewriter cannot advance clickCount or mark the list done during the
    // clean-up. With no current scene and no obtained one, stopping it is all this method does.
    StopTypeText();
    NewGameManager* gm = NewGameManager::instance.Get();
    if (NewSceneScript* scene = NewGameManager::currentScene.Get()) {
        scene->SkipScene(scene->continueScene ? 1 : 0);
        HideDialogue(false, true);
        clickCount = 0;
        if (gm) gm->EndScene();
        dialogues.clear();
        dialogueDone = false;
        SetSkipBtn(false);
        return;
    }
    if (RandomScnManager::sceneObtained) {
        if (kami::Button* b = skipButton.Get()) {
            b->GetNode()->SetActive(false);
            // Takes off the handlers of every listener, not just this presenter's. ListenToButtons
            // puts its own back when the main presenter starts its next dialogue.
            b->onClick.RemoveAllListeners();
        }
        if (kami::Button* b = dialogueButton.Get()) {
            b->GetNode()->SetActive(false);
            b->onClick.RemoveAllListeners();
        }
        if (gm) gm->BackToMainMenu(false, NewGameManager::UIType::MainMenu);
        RandomScnManager::sceneObtained = false;
        clickCount = 0;
        HideDialogue(false, true);
        dialogues.clear();
        dialogueDone = false;
    }
}

void NewDialogueManager::SetUpSkipButton() {
    NewGameManager* gm = NewGameManager::instance.Get();
    if (!gm) return;
    skipButton = gm->skipButton;
    kami::Button* b = skipButton.Get();
    if (!b) return;
    b->GetNode()->SetActive(true);
    // Claims the button for this presenter alone, whereas ListenToButtons replaces only its own
    // handler and leaves others in place.
    b->onClick.RemoveAllListeners();
    const kami::Ref<NewDialogueManager> self = this;
    b->onClick.AddListener(this, "SkipStory", [self] {
        if (NewDialogueManager* p = self.Get()) p->SkipStory();
    });
}

// Hides both buttons but keeps their handlers, so showing them again is enough to make them work.
void NewDialogueManager::RemoveSkipButton() {
    ShowButton(skipButton, false);
    ShowButton(dialogueButton, false);
}

void NewDialogueManager::Reset() {
    if (kami::Button* b = dialogueButton.Get()) b->onClick.RemoveListener(this, "NextDialogue");
    if (kami::Button* b = skipButton.Get()) b->onClick.RemoveListener(this, "SkipStory");
    SetDialogueBtn(false, true);
    if (NewGameManager* gm = NewGameManager::instance.Get(); gm && gm->dialogueManager == this)
        gm->dialogueManager = nullptr;
    // A typewriter left running would finish on the cleared list, mark it done and show the
    // buttons, and the next scene's dialogue would then end at its first advance.
    StopTypeText();
    // The bubble hangs over the whole screen, not the chapter: a line left on it would stay over
    // the main menu after the chapter is left mid-line.
    HideDialogue(false, false);
    if (GetEngine().Routines().IsRunning(DialogueBubbleCO)) StopRoutine(DialogueBubbleCO);
    DialogueBubbleCO = {};
    dialogues.clear();
    typing = false;
    ownsTyping = false;
    clickCount = 0;
    dialogueDone = false;
    playingScene = false;
}

void NewDialogueManager::StopTypeText() {
    continueWhenTyped = false;
    if (GetEngine().Routines().IsRunning(typeCO)) {
        StopRoutine(typeCO);
        typing = false;
        ownsTyping = false;
    }
    typeCO = {};
}

// ---- hints and monologues ---------------------------------------------------------------------

void NewDialogueManager::ShowHint(const std::vector<kami::Ref<DialogueScript>>& sdialogues, int index) {
    dialogues = sdialogues;
    if (index < 0 || index >= Count()) return;
    ShowBubble(true);
    DialogueScript* line = Line(index);
    const std::string text = line ? line->GetDialogue() : std::string();
    if (BubbleLayout* layout = Layout()) {
        if (kami::Node* bubble = dialogueAnimRect.Get())
            layout->Fit(bubble->rect.anchoredPosition, text, true);
        layout->Follow(nullptr);
    }
    SetText(text);
    if (kami::Node* arrow = arrowDirection.Get()) {
        arrow->rect.localEulerAngles = {0, 0, 0};
        arrow->SetActive(false);
    }
    SetBubbleTrigger("Thoughts");
}

void NewDialogueManager::ReadMonologue(const std::vector<kami::Ref<DialogueScript>>& sdialogues, int index,
                                       const std::string& animName) {
    dialogues = sdialogues;
    if (index < 0 || index >= Count()) return;
    ShowNode(arrowDirection.Get(), true);
    ShowBubble(true);
    ownsTyping = true;
    DialogueScript* line = Line(index);
    const std::string text = line ? line->GetDialogue() : std::string();
    if (BubbleLayout* layout = Layout()) {
        if (kami::Node* bubble = dialogueAnimRect.Get())
            layout->Fit(bubble->rect.anchoredPosition, text, false);
        layout->Follow(line ? SpeakerNode(*line) : nullptr);
    }
    SetText(text);
    SetBubbleTrigger(animName.c_str());
}

// ---- per frame ----------------------------------------------------------------------------------

bool NewDialogueManager::ScreenTapAdvances() const {
    if (!useScreenTap || !GetNode()->ActiveInHierarchy() || dialogues.empty() || typing) return false;
    // A situation's monologue read over this dialogue (its own typing lock may have been let go
    // by this dialogue's typewriter finishing under it) keeps the taps until it ends.
    if (SituationScript::AnyReading()) return false;
    if (NewGameManager* gm = NewGameManager::instance.Get())
        if (NewNotify* box = gm->notifyScript.Get(); box && box->IsShown()) return false;
    // While a scene animation holds the dialogue (pauseClick), a tap is the scene's: it hides the
    // bubble, and the dialogue goes on when the animation has played through.
    if (!individualDialogue && NewSceneScript::playingScene)
        if (NewSceneScript* scene = NewGameManager::currentScene.Get(); scene && scene->pauseClick)
            return false;
    return true;
}

// The next-line key does what a tap does: on the next button when that button would take the tap
// (shown, interactable, nothing over it), else on the screen when the dialogue reads screen taps.
bool NewDialogueManager::NextButtonTakesTap() const {
    kami::Button* button = dialogueButton.Get();
    kami::EventSystem* events = kami::EventSystem::Current();
    return button && events && events->AcceptsTap(*button->GetNode());
}

bool NewDialogueManager::ReadOnAsTap() {
    if (!GetNode()->ActiveInHierarchy() || dialogues.empty()) return false;
    if (NextButtonTakesTap()) {
        kami::EventSystem::Current()->Tap(*dialogueButton->GetNode());
        return true;
    }
    if (ScreenTapAdvances()) {
        NextDialogue();
        return true;
    }
    return false;
}

void NewDialogueManager::TakeNextLine() {
    if (!kami::Input::ActionPressedThisFrame(kami::InputAction::NextLine)) return;
    const bool onButton = NextButtonTakesTap();
    if (!ReadOnAsTap()) return;
    kami::Input::ConsumeAction(kami::InputAction::NextLine);
    if (onButton) kami::Input::ConsumeAction(kami::InputAction::Submit);
    readOnWait = 0;
    framesSinceReadOn = 0;
}

bool NewDialogueManager::WaitsForChoice() const {
    if (NewGameManager* gm = NewGameManager::instance.Get())
        if (NewNotify* box = gm->notifyScript.Get(); box && box->IsShown()) return true;
    return false;
}

bool NewDialogueManager::FastForwarding() const {
    return kami::Input::FastForwardHeld() && shownLineWasRead && !WaitsForChoice();
}

// Held fast-forward reads on over lines read before, a few frames apart so that each is seen; it
// stops at a line not read yet (it types and waits), at a question, and before the list's end
// (the scene's end is the player's to take). Auto-advance reads on after the delay wherever a
// tap would.
void NewDialogueManager::ReadOn() {
    ++framesSinceReadOn;
    if (typing || dialogues.empty() || WaitsForChoice() || !GetNode()->ActiveInHierarchy()) {
        readOnWait = 0;
        return;
    }
    readOnWait += GetEngine().time.unscaledDeltaTime;
    const bool fast = FastForwarding() && !dialogueDone && clickCount < Count();
    const ReadingPace::Settings pace = ReadingPace::Load();
    const bool due = fast ? readOnWait >= kFastForwardPause : pace.autoAdvance && readOnWait >= pace.Delay();
    if (!due || framesSinceReadOn < 3) return;
    if (ReadOnAsTap()) {
        readOnWait = 0;
        framesSinceReadOn = 0;
    }
}

std::string NewDialogueManager::LineName(int index) const {
    const DialogueScript* line = Line(index);
    return line ? line->GetNode()->Path() + "#" + std::to_string(index) : std::string();
}

void NewDialogueManager::NoteShownLine() {
    const std::string name = LineName(clickCount);
    shownLineWasRead = !name.empty() && kami::ReadLines::Has(name);
}

void NewDialogueManager::Update() {
    StepAsideForSituation();
    TakeNextLine();
    ReadOn();
    // A press that reads a situation's monologue, or goes down on a situation's object (a roll to
    // pick up, a figure to catch), is that situation's, whichever of the two updates first.
    if (ScreenTapAdvances() && kami::Input::PointerPressedThisFrame() && !SituationScript::TakesPress())
        NextDialogue();
}

// A situation's monologue read over a dialogue that reads on with screen taps (a secret of the
// end scenes) takes the stage: the dialogue's bubble steps aside while it is read and comes back
// with its line when it ends.
void NewDialogueManager::StepAsideForSituation() {
    const bool aside = useScreenTap && !dialogues.empty() && SituationScript::AnyReading();
    if (aside == steppedAside) return;
    steppedAside = aside;
    kami::Node* bubble = dialogueAnimRect.Get();
    if (!bubble) return;
    // Back only if the dialogue still has its line up.
    if (aside)
        bubble->SetActive(false);
    else if (!dialogues.empty())
        bubble->SetActive(true);
}

// `typing` is shared by every presenter: one that goes away while its own typewriter or monologue
// holds it must let go, or no dialogue would take a tap again.
void NewDialogueManager::OnDisable() {
    if (ownsTyping) typing = false;
    ownsTyping = false;
    if (GetEngine().Routines().IsRunning(typeCO)) StopRoutine(typeCO);
    typeCO = {};
}

// ---- routines -----------------------------------------------------------------------------------

kami::Routine NewDialogueManager::TypeText(std::string message) {
    typing = true;
    ownsTyping = true;
    const char* tag = setThoughts ? thoughtTag : speechTag;
    SetText(HiddenFrom(message, 0, tag));
    textCount = 1;
    const int length = CharacterCount(message);
    const ReadingPace::Settings pace = ReadingPace::Load();
    int lettersThisFrame = 0;
    bool hidden = false;
    if (length == 1) {
        RandomizeSfx(typeSound1, typeSound2, false);
        if (!FastForwarding()) co_await kami::WaitForSeconds{pace.LetterPause(letterPause)};
    } else {
        for (int i = 1; i < length; ++i) {
            // Emptied while typing: the line was hidden.
            if (kami::Text* t = textComp.Get(); t && t->text.empty()) {
                hidden = true;
                break;
            }
            // A line read before is shown whole while fast-forward is held.
            if (FastForwarding()) {
                textCount = length;
                break;
            }
            SetText(HiddenFrom(message, i, tag));
            ++textCount;
            RandomizeSfx(typeSound1, typeSound2, false);
            // Set faster than the game's pace and faster than the frames come: as many letters a
            // frame as their pauses fill.
            const float pause = pace.LetterPause(letterPause);
            const float frame = GetEngine().time.deltaTime;
            if (pace.speed > ReadingPace::Settings::kDefaultSpeed && pause < frame &&
                static_cast<float>(++lettersThisFrame) * pause < frame)
                continue;
            lettersThisFrame = 0;
            co_await kami::WaitForSeconds{pause};
        }
    }
    // Hidden during the last wait counts as well.
    if (kami::Text* t = textComp.Get(); t && t->text.empty()) hidden = true;
    // A hidden line stays hidden, is not read, and is typed again on the next advance.
    if (!hidden) SetText(message);
    setThoughts = false;
    typing = false;
    ownsTyping = false;
    // A line without text has nothing to type and counts as read at once.
    if (!hidden && (textCount == length || length == 0)) {
        if (const std::string name = LineName(clickCount); !name.empty()) kami::ReadLines::Mark(name);
        ++clickCount;
        letterPause = 0.03f;
        textCount = 0;
    }
    if (individualDialogue) {
        if (clickCount >= Count()) dialogueDone = true;
    } else {
        NewSceneScript* scene = NewGameManager::currentScene.Get();
        if (!(scene && scene->pauseClick)) {
            DialogueScript* next = Line(clickCount);
            if (clickCount < Count() && next && !next->sceneAnimName.empty()) {
                SetDialogueBtn(true, true);
                playingScene = true;
            } else {
                if (clickCount >= Count()) dialogueDone = true;
                SetDialogueBtn(true, true);
            }
        }
    }
    if (useScreenTap) GeneralUIScript::ShowTap(false, false);
    typeCO = {};
    if (continueWhenTyped) {
        continueWhenTyped = false;
        ContinueDialogue(true);
    }
}

// Chooses how the bubble arrives: thoughts stand at the target, a shaken line pops there with a
// hit, the same speaker pops without moving, and only a change of speaker makes it fly in.
kami::Routine NewDialogueManager::DialogueBubbleAnimate(Vector2 fromPos, Vector2 toPos) {
    kami::Node* bubble = dialogueAnimRect.Get();
    if (setThoughts) {
        if (bubble) bubble->rect.anchoredPosition = toPos;
        co_return;
    }
    if (shakedialogue) {
        if (bubble) bubble->rect.anchoredPosition = toPos;
        SetBubbleTrigger("Pop");
        if (NewGameManager* gm = NewGameManager::instance.Get()) gm->HitObjectNow(rt.Get(), true, 1);
        shakedialogue = false;
        co_return;
    }
    if (kami::Animator* a = dialogueAnim.Get()) a->speed = 1;
    // clickCount still points at the line being shown, since it moves on only when typing ends.
    DialogueScript* line = Line(clickCount);
    const std::string speaker = line ? line->Speaker() : std::string();
    // lastCharacter is kept across lists and through Reset, so a new dialogue that opens with the
    // previous speaker pops instead of flying in.
    if (speaker == lastCharacter) {
        SetBubbleTrigger("Pop");
        if (bubble) bubble->rect.anchoredPosition = toPos;
        co_return;
    }
    SetBubbleTrigger("Read");
    lastCharacter = speaker;
    if (bubble) bubble->rect.anchoredPosition = fromPos;
    // The bubble is fetched anew after each wait, as it may be gone by then. Each frame covers a
    // share of the remaining way: at 60 frames per second t is about 0.167, so 100 units shrink to
    // about 83 after one frame. A frame of 0.1 seconds or more gives t = 1 and lands at once. The
    // 0.05 limit is needed because easing by shares only creeps up on the target.
    while ((bubble = dialogueAnimRect.Get()) && (bubble->rect.anchoredPosition - toPos).Length() > 0.05f) {
        const float t = kami::Clamp01(GetEngine().time.deltaTime * 10);
        bubble->rect.anchoredPosition = Vector2::Lerp(bubble->rect.anchoredPosition, toPos, t);
        co_await kami::NextFrame{};
    }
    if ((bubble = dialogueAnimRect.Get())) bubble->rect.anchoredPosition = toPos;
    DialogueBubbleCO = {};
}

// ---- small helpers ------------------------------------------------------------------------------

void NewDialogueManager::SetDialogueBtn(bool b, bool setSkipBtn) {
    // Passing false for setSkipBtn changes the advance button alone and leaves the skip button as
    // it was.
    ShowButton(dialogueButton, b);
    if (setSkipBtn) SetSkipBtn(b);
}

void NewDialogueManager::SetSkipBtn(bool b) {
    ShowButton(skipButton, b);
}

void NewDialogueManager::RandomizeSfx(const std::shared_ptr<kami::AudioClipAsset>& aC1,
                                      const std::shared_ptr<kami::AudioClipAsset>& aC2, bool /*justOne*/) {
    kami::AudioSource* source = aS.Get();
    // Both clips must be set or there is no sound, although only the first is played. The pitch
    // comes from the current line and is 1 when there is none.
    if (!aC1 || !aC2 || !source) return;
    const DialogueScript* line = Line(clickCount);
    source->clip = aC1;
    source->pitch = line ? line->dialoguePitch : 1.0f;
    source->Play();
}

// The trigger goes to the animator as plain text, so the spelling has to match the animator's own
// trigger names.
void NewDialogueManager::SetBubbleTrigger(const char* trigger) {
    if (kami::Animator* a = dialogueAnim.Get()) a->SetTrigger(trigger);
}

void NewDialogueManager::ShowBubble(bool on) {
    ShowNode(dialogueAnimRect.Get(), on);
}

BubbleLayout* NewDialogueManager::Layout() const {
    kami::Node* bubble = dialogueAnimRect.Get();
    return bubble ? bubble->GetComponent<BubbleLayout>() : nullptr;
}

// Who speaks a line: the object of its character animation, else its picture, else its rectangle.
kami::Node* NewDialogueManager::SpeakerNode(const DialogueScript& line) {
    if (kami::Animator* a = line.anim.Get()) return a->GetNode();
    if (kami::Image* i = line.useSpriteInstead.Get()) return i->GetNode();
    return line.rect.Get();
}

void NewDialogueManager::SetText(const std::string& text) {
    if (kami::Text* t = textComp.Get()) t->text = text;
}

KAMI_REGISTER_TYPES {
    using M = NewDialogueManager;
    kami::RegisterEnum<M::DialogueTriggers>("NewDialogueManager.DialogueTriggers");
    kami::Register<M>("NewDialogueManager")
        .KAMI_FIELD(individualDialogue)
        .KAMI_FIELD(textComp)
        .KAMI_RUNTIME(dialogues)
        .KAMI_RUNTIME(textCount)
        .KAMI_RUNTIME(clickCount)
        .KAMI_FIELD(typeSound1)
        .KAMI_FIELD(typeSound2)
        .KAMI_FIELD(letterPause)
        .KAMI_FIELD(aS)
        .KAMI_FIELD(dialogueButton)
        .KAMI_FIELD(skipButton)
        .KAMI_FIELD(dialogueAnim)
        .KAMI_FIELD(dialogueAnimRect)
        .KAMI_FIELD(useScreenTap)
        .KAMI_STATIC(typing)
        .KAMI_FIELD(rt)
        .KAMI_FIELD(arrowDirection)
        .KAMI_RUNTIME(playingScene)
        .KAMI_RUNTIME(dialogueDone)
        .KAMI_RUNTIME(setThoughts)
        .KAMI_RUNTIME(privateToPos)
        .KAMI_RUNTIME(oriPos)
        .KAMI_RUNTIME(shakedialogue)
        .KAMI_RUNTIME(lastCharacter)
        .KAMI_METHOD(NextDialogue)
        .KAMI_METHOD(ContinueDialogue)
        .KAMI_METHOD(SkipStory)
        .KAMI_METHOD(SetUpSkipButton)
        .KAMI_METHOD(RemoveSkipButton)
        .KAMI_METHOD(Reset)
        .KAMI_METHOD(StopTypeText);
}
