#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"
#include "story/Dialogues.h"

#include <memory>
#include <string>
#include <vector>

namespace kami {
class Animator;
class Image;
struct AudioClipAsset;
struct Sprite;
} // namespace kami
class SituationScript;

// One line of dialogue placed in a scene: its text, its speaker, where the bubble goes, and the
// stage business that happens when the line starts. The same record serves scene actions,
// situations and the item pop-up as a bare action record (`Actions()`).
class DialogueScript : public kami::Component {
public:
    KAMI_ENUM(BGMName, None = -1, Stop = 0, OrvantaTheme = 1, SillyFriends = 2, Danger = 3, Creepy = 4,
              SadSong = 5, PitySong = 6, StartTheme = 7);
    KAMI_ENUM(ActionTrigger, None = 0, Reset = 1, Anxious = 2);
    KAMI_ENUM(CueSound, None = 0, PlayAfterDialogue = 1, PlayBeforeDialogue = 2);
    KAMI_ENUM(ChrEffect, None = 0, Angry = 1, Sweat = 2, SweatAnxious = 3, Lame = 4, Grumpy = 5, Star = 6,
              Alert = 7, Question = 8, Stars = 9, Sleep = 10);

    // ---- designer fields
    Dialogues dialogues;
    float dialoguePitch = 1;
    kami::Ref<kami::Animator> anim;
    std::string animName;
    kami::Ref<kami::Image> useSpriteInstead;
    std::shared_ptr<kami::Sprite> spriteToChange;
    bool characterHop = false;
    ActionTrigger actionTriggers = ActionTrigger::None;
    bool switchDirection = false;
    float zoomFloat = 0;
    std::vector<kami::Ref<DialogueScript>> triggerOtherDialogueActions;
    std::shared_ptr<kami::AudioClipAsset> sound;
    float soundPitch = 1;
    CueSound cuesSoundAt = CueSound::None;
    BGMName bgmName = BGMName::None;
    kami::Vector2 toPos;
    kami::Vector2 fromPos;
    float arrowDir = 0;
    bool shakeDialogue = false;
    kami::Ref<kami::Animator> effectAnim;
    ChrEffect effectType = ChrEffect::None;
    kami::Ref<kami::Node> objectToHit;
    bool vibrates = false;
    kami::Ref<kami::Node> goToAffect;
    bool enableOrDisable = false;
    kami::Ref<kami::Node> goToAffect2;
    bool enableOrDisable2 = false;
    std::string sceneAnimName;
    bool continuesDirectly = false;
    bool pauseClick = false;
    kami::Ref<kami::Node> rect;
    kami::Ref<SituationScript> situationReward;
    bool checkSituation = false;
    bool cutOff = false;
    kami::Ref<DialogueScript> endActions;

    // ---- runtime fields
    bool waitAndPlaySound = false;
    kami::Vector2 oriPos, hopPos, oriScale, hopScaleAfter, hopScaleBefore;
    bool init = false;
    int facingInt = 1;
    kami::RoutineHandle chrHopCo;
    kami::RoutineHandle anxiousCo;
    kami::Vector3 vUp;

    // Runs the line's actions and returns its text in the current language.
    std::string GetDialogue();
    // The line's stage business.
    void Actions();
    // The point the bubble flies in from (world space of the speaker's rectangle).
    [[nodiscard]] kami::Vector2 GetAnchoredPos() const;
    // Run by a private presenter on the last line of its list when the list completes.
    void SetIndividualEnd();
    void CharacterHop();
    void CharacterAnxious();

    // The speaker: the name of the object the character animation belongs to (empty: none).
    [[nodiscard]] std::string Speaker() const;
    // The character's anxious flag, shared by every line of that character.
    [[nodiscard]] bool Anxious() const;

    void Start() override;
    void Update() override;

    // Name of the effect state for `effect` (empty for None and values outside the list).
    [[nodiscard]] static const char* EffectName(ChrEffect effect);

protected:
    // The per-frame step; a situation's line replaces it with nothing.
    void PlayWaitingSound();

private:
    void StartUp();
    void TakeGeometry();
    void TriggerOther();
    void SetAnxious(bool on) const;
    kami::Routine Hop();
    kami::Routine Tremble();
};
