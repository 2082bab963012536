#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace kami {
class Animator;
class AudioSource;
class Button;
class Text;
struct AudioClipAsset;
} // namespace kami
class BubbleLayout;
class DialogueScript;

// Shows a list of dialogue lines one at a time in a speech bubble: places and animates the bubble
// per line, types the text out with a blip, waits for the dialogue button (or a screen tap), lets a
// line play a scene animation, and when the last line has been read ends the scene or, for a
// private presenter, hands back to the end-scene group.
class NewDialogueManager final : public kami::Component {
public:
    KAMI_ENUM(DialogueTriggers, None = 0, Pop = 1, Read = 2, Still = 3, Thoughts = 4);

    // ---- fields, in the order the designer sees them
    bool individualDialogue = false;
    kami::Ref<kami::Text> textComp;
    // The current list; empty when idle.
    std::vector<kami::Ref<DialogueScript>> dialogues;
    int textCount = 0;
    int clickCount = 0;
    std::shared_ptr<kami::AudioClipAsset> typeSound1, typeSound2;
    float letterPause = 0.03f;
    kami::Ref<kami::AudioSource> aS;
    kami::Ref<kami::Button> dialogueButton, skipButton;
    kami::Ref<kami::Animator> dialogueAnim;
    kami::Ref<kami::Node> dialogueAnimRect;
    bool useScreenTap = false;
    // True while a typewriter runs; shared by every presenter, and the tap lock of monologues,
    // scenes, situations and hints.
    static inline bool typing = false;
    kami::Ref<kami::Node> rt;
    kami::Ref<kami::Node> arrowDirection;
    kami::RoutineHandle typeCO;
    bool playingScene = false;
    bool dialogueDone = false;
    bool setThoughts = false;
    kami::Vector2 privateToPos;
    kami::Vector2 oriPos;
    bool shakedialogue = false;
    std::string lastCharacter;
    kami::RoutineHandle DialogueBubbleCO;

    // The opening tags that hide the characters not yet revealed: transparent for a thought,
    // white (the bubble's colour) for speech.
    static constexpr const char* thoughtTag = "<color=#00000000>";
    static constexpr const char* speechTag = "<color=#FFFFFFFF>";
    static constexpr const char* closingTag = "</color>";

    void StartDialogue(const std::vector<kami::Ref<DialogueScript>>& d);
    void NextDialogue();
    void ContinueDialogue(bool instant);
    void ResetDialogue(const std::vector<kami::Ref<DialogueScript>>& dialogue);
    void HideDialogue(bool hideAnimRect, bool setTyping);
    void SkipStory();
    void SetUpSkipButton();
    void RemoveSkipButton();
    void Reset();
    void StopTypeText();
    void ShowHint(const std::vector<kami::Ref<DialogueScript>>& sdialogues, int clickCount);
    void ReadMonologue(const std::vector<kami::Ref<DialogueScript>>& sdialogues, int clickCount,
                       const std::string& animName);

    // The text typed so far with the unrevealed part of `message` hidden: `revealed` characters
    // (code points, the line's own colour tags not counted) visible. Exposed for the tests.
    [[nodiscard]] static std::string HiddenFrom(const std::string& message, int revealed,
                                                const char* openingTag);
    // Characters of `message` as the text widget shows them (its own colour tags not counted).
    [[nodiscard]] static int CharacterCount(const std::string& message);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    [[nodiscard]] bool ScreenTapAdvances() const;
    [[nodiscard]] bool NextButtonTakesTap() const;
    // Does what a tap on the next line does now (the next button, else the screen); false when a
    // tap would do nothing.
    bool ReadOnAsTap();
    void TakeNextLine();
    void StepAsideForSituation();
    // The bubble is hidden while a situation's monologue is read over this dialogue.
    bool steppedAside = false;
    void ReadOn();
    [[nodiscard]] bool WaitsForChoice() const;
    // Fast-forward is held over a line the player had read before it was shown this time.
    [[nodiscard]] bool FastForwarding() const;
    // The name a line is known by in the record of read lines: its object and place in the list.
    [[nodiscard]] std::string LineName(int index) const;
    void NoteShownLine();
    void RecordBubbleRest();
    bool bubbleRestRecorded = false;
    void SetDialogueBtn(bool b, bool setSkipBtn);
    void SetSkipBtn(bool b);
    kami::Routine TypeText(std::string message);
    kami::Routine DialogueBubbleAnimate(kami::Vector2 fromPos, kami::Vector2 toPos);
    void RandomizeSfx(const std::shared_ptr<kami::AudioClipAsset>& aC1,
                      const std::shared_ptr<kami::AudioClipAsset>& aC2, bool justOne);
    void CompleteDialogue();
    void ListenToButtons();
    void SetBubbleTrigger(const char* trigger);
    void ShowBubble(bool on);
    void SetText(const std::string& text);
    [[nodiscard]] BubbleLayout* Layout() const;
    [[nodiscard]] static kami::Node* SpeakerNode(const DialogueScript& line);
    [[nodiscard]] DialogueScript* Line(int index) const;
    [[nodiscard]] int Count() const { return static_cast<int>(dialogues.size()); }

    // `typing` is held by this presenter: its typewriter runs, or it shows a monologue line for
    // its situation.
    bool ownsTyping = false;
    // An instant continue asked for while the line still types, carried out when it is typed.
    bool continueWhenTyped = false;
    // The line shown last had been read before (fast-forward may pass it).
    bool shownLineWasRead = false;
    // Seconds since the shown line could be read on, and frames since the last read-on.
    float readOnWait = 0;
    int framesSinceReadOn = 0;
    static constexpr float kFastForwardPause = 0.08f;
};
