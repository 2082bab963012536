/*
 * Plays out one story line: Actions applies its switches, zoom, picture, turn, sounds, effect and
 * movement in a fixed order, then does the same for the lines it lists. Hop and tremble are
 * routines spread over frames, and both work from the rest position and scale that TakeGeometry
 * stores. What must outlast a line is kept with the character: zoom, facing and the pause flag in
 * its animator, the anxious flag in a map shared by all lines. A hop raises the pause flag, and a
 * tremble waits at the start of its next cycle until it drops.
 */
#include "story/DialogueScript.h"

#include "story/DialogueSituationScript.h"

#include "core/NewGameManager.h"
#include "core/SFXManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/os/OsServices.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Sprite.h"
#include "story/NewDialogueManager.h"
#include "story/NewSettingsScrip.h"
#include "story/SituationScript.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

using kami::Vector2;
using kami::Vector3;

namespace {

float Distance(Vector2 a, Vector2 b) {
    return (a - b).Length();
}

// Interpolation factors are frame time times a rate; a long frame must not carry the value past
// its target.
Vector2 Towards(Vector2 from, Vector2 to, float t) {
    // At 60 frames a second a rate of 10 covers a sixth of the remaining distance per frame. A
    // frame of 0.2 s would give a factor of 2, which the clamp turns into 1: the value lands on
    // the target. A frame time of 0 leaves it where it is, so the loops built on this simply wait.
    return Vector2::Lerp(from, to, kami::Clamp01(t));
}

Vector2 ScaleOf(const kami::Node& n) {
    return n.rect.localScale.xy();
}
// The z scale is left as it is.
void SetScale(kami::Node& n, Vector2 s) {
    n.rect.localScale.x = s.x;
    n.rect.localScale.y = s.y;
}

// The anxious flag of each character, keyed by its animation component, so that every line of
// that character reads the same flag.
std::unordered_map<kami::ObjectId, bool, kami::ObjectIdHash>& AnxiousFlags() {
    static std::unordered_map<kami::ObjectId, bool, kami::ObjectIdHash> flags;
    return flags;
}

// The lines whose actions are running, outermost first: a line that lists itself, or a cycle of
// lines listing each other, is not run again inside its own run.
std::vector<const DialogueScript*>& ActionChain() {
    static std::vector<const DialogueScript*> chain;
    return chain;
}

float DeltaTime(const kami::Component& c) {
    return c.GetEngine().time.deltaTime;
}

} // namespace

// The enum's number is the index into the table, so the two must keep the same order: 7 gives
// "Alert". Number 0 and any number outside the table, such as 11, give an empty string, which
// Actions checks before it plays a state.
const char* DialogueScript::EffectName(ChrEffect effect) {
    static const char* const names[] = {"",     "Angry", "Sweat",    "SweatAnxious", "Lame", "Grumpy",
                                        "Star", "Alert", "Question", "Stars",        "Sleep"};
    const int i = static_cast<int>(effect);
    return i > 0 && i < static_cast<int>(std::size(names)) ? names[i] : "";
}

// ---- start-up -----------------------------------------------------------------------------------

void DialogueScript::Start() {
    StartUp();
}

// An image whose node carries an animator counts as a full character. Without one only the
// rectangle is taken from the image, which is enough for a hop but not for a tremble, and a
// rectangle already set is kept.
void DialogueScript::StartUp() {
    if (!anim && useSpriteInstead) anim = useSpriteInstead->GetComponent<kami::Animator>();
    if (kami::Animator* a = anim.Get()) {
        rect = a->GetNode();
        TakeGeometry();
    } else if (useSpriteInstead && !rect) {
        rect = useSpriteInstead->GetNode();
        TakeGeometry();
    }
}

// Stores the rest pose and the poses derived from it. For a rest scale of (1, 1) the crouch is
// (0.9, 0.9) and the stretch about (1.03, 1.1); the top of the hop lies 20 units above the rest
// position. Without a rectangle init stays false, so the next hop or tremble tries again.
void DialogueScript::TakeGeometry() {
    kami::Node* r = rect.Get();
    if (!r) return;
    oriPos = r->rect.anchoredPosition;
    hopPos = oriPos + Vector2{0, 20};
    oriScale = ScaleOf(*r);
    hopScaleAfter = oriScale + Vector2{1.0f / 30.0f, 0.1f};
    hopScaleBefore = oriScale + Vector2{-0.1f, -0.1f};
    init = true;
}

std::string DialogueScript::Speaker() const {
    // A line without an animator has no speaker and gives an empty string.
    kami::Animator* a = anim.Get();
    return a ? a->GetNode()->name : std::string();
}

// ---- the line's text and actions ------------------------------------------------------------------

std::string DialogueScript::GetDialogue() {
    // Asking for the text also runs the line's actions, so each call plays sounds and movement
    // again. The actions come first, before the language is looked up.
    Actions();
    return dialogues.GetLanguage();
}

void DialogueScript::Actions() {
    auto& chain = ActionChain();
    chain.push_back(this);
    // Takes the line off the chain on every way out of the function. An entry left behind would
    // make TriggerOther skip this line from then on.
    struct Leave {
        std::vector<const DialogueScript*>& c;
        ~Leave() { c.pop_back(); }
    } leave{chain};
    NewGameManager* gm = NewGameManager::instance.Get();

    // These switches come before the hop and tremble, which start only if this line's own node is
    // active in the hierarchy by then.
    if (goToAffect) goToAffect->SetActive(enableOrDisable);
    if (goToAffect2) goToAffect2->SetActive(enableOrDisable2);

    // Zoom: undo this character's previous zoom, then apply the line's.
    if (kami::Animator* a = anim.Get()) {
        // The zoom goes on the parent, because hop and tremble keep rewriting the scale of the
        // character's own node. The factor is remembered in the animator, so another line of the
        // same character can undo it: with a parent at 1.5 and a stored 1.5, a new zoom of 2 first
        // brings the parent back to 1 and then to 2. A line with zoom 0 only undoes.
        kami::Node* parent = a->GetNode()->Parent();
        const float previous = a->GetFloat("zoomFloat");
        if (previous > 0) {
            if (parent) SetScale(*parent, ScaleOf(*parent) / previous);
            a->SetFloat("zoomFloat", 0);
        }
        if (zoomFloat > 0) {
            a->SetFloat("zoomFloat", zoomFloat);
            if (parent) SetScale(*parent, ScaleOf(*parent) * zoomFloat);
        }
    }

    // Picture.
    if (!anim || useSpriteInstead) {
        // As soon as an image is set, animName is ignored, even if there is no sprite to change
        // to. The animator is switched off for a fixed picture; a later line that plays an
        // animation switches it on again.
        if (useSpriteInstead && spriteToChange) {
            if (kami::Animator* a = anim.Get(); a && a->Enabled()) a->SetEnabled(false);
            useSpriteInstead->sprite = spriteToChange;
        }
    } else if (!animName.empty()) {
        if (!anim->Enabled()) anim->SetEnabled(true);
        anim->Play(animName);
    }

    // Turn.
    if (kami::Node* r = rect.Get(); r && anim && switchDirection) {
        // Mirrors the character by flipping the sign of its width. The new side is kept as a whole
        // number for Hop, with the fraction cut off: a width of 1.2 becomes -1.2 and is stored as
        // -1.
        r->rect.localScale.x = -r->rect.localScale.x;
        anim->SetInteger("facing", static_cast<int>(std::trunc(r->rect.localScale.x)));
    }

    // Sound.
    if (sound) {
        // Only marks the sound as due; PlayWaitingSound plays it from Update once the typing has
        // ended.
        if (cuesSoundAt == CueSound::PlayAfterDialogue) {
            waitAndPlaySound = true;
        } else if (::SFXManager* sfx = ::SFXManager::instance.Get()) {
            sfx->PlaySFX(sound, soundPitch);
        } else {
            kami::LogError("No SFX Manager created");
        }
    }

    // Music.
    if (bgmName != BGMName::None && gm) {
        if (bgmName == BGMName::PitySong)
            gm->SetBGM(bgmName, false, 1.0f);
        else
            gm->SetBGM(bgmName, true, 2.0f);
    }

    // Effect overlay.
    if (kami::Animator* fx = effectAnim.Get()) {
        // An empty name can mean no effect or an unknown number. None hides the overlay, while an
        // unknown number is logged and leaves the overlay as the previous line set it.
        const char* state = EffectName(effectType);
        if (effectType == ChrEffect::None) {
            fx->GetNode()->SetActive(false);
        } else if (*state == '\0') {
            kami::Log::Once(
                "dialogue-effect:" + std::to_string(static_cast<int>(effectType)), kami::LogLevel::Warning,
                "no effect number " + std::to_string(static_cast<int>(effectType)) + "; nothing shown");
        } else {
            // The overlay's node may have been switched off by an earlier line without an effect,
            // so it is activated before the state is played.
            fx->GetNode()->SetActive(true);
            fx->Play(state);
        }
    }

    // Needs the line's own flag, the game's switch and the player's setting, all three.
    if (vibrates && NewGameManager::enableVibrate && NewSettingsScrip::CheckVibrate())
        kami::Os::Get().Vibrate();

    if (objectToHit && gm) gm->HitObjectNow(objectToHit.Get(), false, 0.3f);

    if (characterHop) CharacterHop();

    // Tremble. Without a character (animation and rectangle) there is nothing to tremble.
    if (actionTriggers != ActionTrigger::None && anim && rect) {
        // The trigger is read differently in the two cases. Without animations only Anxious starts
        // a tremble and any other value ends it; with animations only Reset ends it and any other
        // value starts one. In the second case the animator's own "Anxious" parameter is kept in
        // step with the flag.
        if (!anim->HasAnimations()) {
            if (actionTriggers == ActionTrigger::Anxious)
                CharacterAnxious();
            else
                SetAnxious(false);
        } else {
            anim->SetBool("Anxious", false);
            if (actionTriggers == ActionTrigger::Reset) {
                SetAnxious(false);
            } else {
                anim->SetBool("Anxious", true);
                CharacterAnxious();
            }
        }
    }

    // Comes last, so the listed lines act on top of what this one has set, for example replacing
    // its zoom on the same character.
    TriggerOther();
}

void DialogueScript::TriggerOther() {
    for (const auto& other : triggerOtherDialogueActions) {
        DialogueScript* line = other.Get();
        if (!line) continue;
        const auto& chain = ActionChain();
        // Looks only at the lines now running, not at those already finished. If A lists B and B
        // lists A, running A runs B once and skips the inner A; but if A lists B twice, B runs
        // twice.
        if (std::find(chain.begin(), chain.end(), line) != chain.end()) {
            kami::Log::Once("dialogue-cycle:" + line->GetNode()->Path(), kami::LogLevel::Warning,
                            "the actions of " + line->GetNode()->Path() + " trigger themselves; run once");
            continue;
        }
        line->Actions();
    }
}

void DialogueScript::SetIndividualEnd() {
    if (kami::Animator* a = anim.Get()) {
        // A line with a fixed picture may have left the animator off, so it is enabled before it
        // gets the trigger.
        a->SetEnabled(true);
        a->SetTrigger("Normal");
    }
    if (SituationScript* s = situationReward.Get()) s->Completed();
    // Runs the end line's complete actions, including the lines that one lists, after the
    // situation has been marked as completed.
    if (DialogueScript* e = endActions.Get()) e->Actions();
}

// ---- where the bubble flies in from ----------------------------------------------------------

Vector2 DialogueScript::GetAnchoredPos() const {
    const kami::Node* r = rect.Get();
    if (!r) return {};
    const Vector2 a = r->rect.anchoredPosition;
    const Vector2 screen = GetEngine().screenSize;
    // On each axis the offset is minus the square of the position, divided by this distance. With
    // a position of 100, a parameter of 32 and a screen of 1000, d is 2000, q is 0.05 and p is -5.
    // The sign of the position drops out: -100 gives -5 as well. The result is then taken from the
    // rectangle's local space to world space.
    const Vector2 d{(fromPos.x - 30) * screen.x, (fromPos.y - 30) * screen.y};
    // A zero divisor (a parameter of 30, or no screen) gives no offset on that axis.
    const Vector2 q{d.x != 0 ? a.x / d.x : 0, d.y != 0 ? a.y / d.y : 0};
    const Vector2 p{q.x * -a.x, q.y * -a.y};
    return kami::LocalToWorld(*r).Apply(p);
}

// ---- the sound that waits for the typing -----------------------------------------------------

void DialogueScript::Update() {
    PlayWaitingSound();
}

void DialogueScript::PlayWaitingSound() {
    // Runs every frame, so it leaves early unless a sound is due and the typing is over.
    if (NewDialogueManager::typing || !sound || !waitAndPlaySound ||
        cuesSoundAt != CueSound::PlayAfterDialogue)
        return;
    if (::SFXManager* sfx = ::SFXManager::instance.Get())
        sfx->PlaySFX(sound, soundPitch);
    else
        kami::LogError("No SFX Manager created");
    // Cleared even when there is no manager to play the sound; otherwise the error would be logged
    // again on every frame.
    waitAndPlaySound = false;
}

// ---- hop ----------------------------------------------------------------------------------------

void DialogueScript::CharacterHop() {
    // Actions can reach a line before its Start has run; without this there would be no rest pose
    // to hop from.
    if (!init) StartUp();
    kami::Node* r = rect.Get();
    if (!r) return; // a narrator has nobody to hop
    if (GetEngine().Routines().IsRunning(chrHopCo)) {
        StopRoutine(chrHopCo);
        oriScale = ScaleOf(*r);
    }
    chrHopCo = {};
    // Checked after the old routine has been stopped: on an inactive node a running hop ends and
    // no new one begins.
    if (!GetNode()->ActiveInHierarchy()) return;
    chrHopCo = StartRoutine(Hop());
}

kami::Routine DialogueScript::Hop() {
    int facing = 1;
    if (kami::Animator* a = anim.Get(); a && a->HasAnimations()) {
        // Holds back a tremble of the same character, which would otherwise write its scale at the
        // same time as the hop. The flag is lowered on the last lines.
        a->SetBool("Pause", true);
        facing = a->GetInteger("facing");
        // A controller without the parameter answers 0: the character keeps its side.
        if (facing == 0) facing = 1;
    }
    kami::Node* r = rect.Get();
    if (!r) co_return;
    // An interrupted hop may have left the character in the air, so each hop starts from the
    // ground.
    r->rect.anchoredPosition = oriPos;
    facingInt = facing;
    oriScale = {oriScale.x * static_cast<float>(facingInt), oriScale.y};
    hopScaleBefore = oriScale + Vector2{-0.1f, -0.1f};
    hopScaleAfter = oriScale + Vector2{1.0f / 30.0f, 0.1f};
    SetScale(*r, oriScale);

    // Crouch. From a rest scale of (1, 1) the distance is about 0.14, and at 60 frames a second it
    // falls below 0.05 after six frames. Here and in the loops below the rectangle is fetched anew
    // after each wait, because the node may have gone in the meantime; the loop then ends.
    while ((r = rect.Get()) && Distance(ScaleOf(*r), hopScaleBefore) > 0.05f) {
        SetScale(*r, Towards(ScaleOf(*r), hopScaleBefore, DeltaTime(*this) * 10));
        co_await kami::NextFrame{};
    }
    // Rise. At 60 frames a second each step halves the distance, so the 20 units take nine frames,
    // while the stretch, at twice the rate, is reached in the first.
    while ((r = rect.Get()) && Distance(r->rect.anchoredPosition, hopPos) > 0.05f) {
        r->rect.anchoredPosition = Towards(r->rect.anchoredPosition, hopPos, DeltaTime(*this) * 30);
        SetScale(*r, Towards(ScaleOf(*r), hopScaleAfter, DeltaTime(*this) * 60));
        co_await kami::NextFrame{};
    }
    while ((r = rect.Get()) && Distance(r->rect.anchoredPosition, oriPos) > 0.05f) {
        r->rect.anchoredPosition = Towards(r->rect.anchoredPosition, oriPos, DeltaTime(*this) * 30);
        // On the way down the stretch is held until the character is within 10 units of the
        // ground.
        if (Distance(r->rect.anchoredPosition, oriPos) < 10)
            SetScale(*r, Towards(ScaleOf(*r), oriScale, DeltaTime(*this) * 30));
        co_await kami::NextFrame{};
    }
    while ((r = rect.Get()) && Distance(ScaleOf(*r), oriScale) > 0.05f) {
        SetScale(*r, Towards(ScaleOf(*r), oriScale, DeltaTime(*this) * 10));
        co_await kami::NextFrame{};
    }
    // The loops stop up to 0.05 short of their targets, so the rest pose is set exactly. Otherwise
    // the remainder would stay visible.
    if ((r = rect.Get())) {
        r->rect.anchoredPosition = oriPos;
        SetScale(*r, oriScale);
    }
    // Lets a waiting tremble go on.
    if (kami::Animator* a = anim.Get()) a->SetBool("Pause", false);
    chrHopCo = {};
}

// ---- tremble ------------------------------------------------------------------------------------

bool DialogueScript::Anxious() const {
    const auto& flags = AnxiousFlags();
    // A character without an entry is calm, because SetAnxious erases the entry instead of storing
    // false.
    auto it = flags.find(anim.Id());
    return anim && it != flags.end() && it->second;
}

void DialogueScript::SetAnxious(bool on) const {
    if (!anim) return;
    if (on)
        AnxiousFlags()[anim.Id()] = true;
    else
        AnxiousFlags().erase(anim.Id());
}

void DialogueScript::CharacterAnxious() {
    if (!init) StartUp();
    // Unlike the hop, the tremble needs the animator too, since its id is the key of the anxious
    // flag.
    if (!rect || !anim) return;
    SetAnxious(false);
    if (GetEngine().Routines().IsRunning(anxiousCo)) StopRoutine(anxiousCo);
    anxiousCo = {};
    if (!GetNode()->ActiveInHierarchy()) return;
    anxiousCo = StartRoutine(Tremble());
}

kami::Routine DialogueScript::Tremble() {
    // CharacterAnxious has just cleared the flag, so it is raised here; on an inactive node, where
    // this routine is not started, it stays down.
    SetAnxious(true);
    while (true) {
        kami::Node* r = rect.Get();
        if (!r) break;
        // Any line of the same character can end the tremble by clearing the flag. It is read once
        // per cycle, so the current stretch is finished first, and then the rest pose is restored.
        if (!Anxious()) {
            r->rect.anchoredPosition = oriPos;
            SetScale(*r, oriScale);
            break;
        }
        if (kami::Animator* a = anim.Get(); a && a->HasAnimations() && a->GetBool("Pause"))
            co_await kami::WaitWhile([this] {
                // If the animator goes away during the wait, the condition turns false and the
                // routine continues instead of waiting forever.
                kami::Animator* a = anim.Get();
                return a && a->GetBool("Pause");
            });
        NewGameManager::Randomizer(1);
        if (!(r = rect.Get())) break;
        // Only the height grows, by 0.01 to 0.018: a scale of 1 goes to at most 1.018. The loops
        // below therefore use a tolerance of 0.001, as the hop's 0.05 would be wider than the
        // whole movement.
        vUp = Vector3{ScaleOf(*r)} + Vector3{0, kami::Random::Range(0.01f, 0.018f), 0};
        while ((r = rect.Get()) && Distance(ScaleOf(*r), vUp.xy()) > 0.001f) {
            // At a rate of 100 any frame of 0.01 s or longer reaches the target in one step, so at
            // 60 frames a second the tremble is a jump up and a jump back.
            SetScale(*r, Towards(ScaleOf(*r), vUp.xy(), DeltaTime(*this) * 100));
            co_await kami::NextFrame{};
        }
        while ((r = rect.Get()) && Distance(ScaleOf(*r), oriScale) > 0.001f) {
            SetScale(*r, Towards(ScaleOf(*r), oriScale, DeltaTime(*this) * 100));
            co_await kami::NextFrame{};
        }
        co_await kami::WaitForSeconds{0.01f};
        // Removes the remainder the tolerance allows, so that it does not add up over the cycles,
        // each of which starts from the current scale.
        if ((r = rect.Get())) SetScale(*r, oriScale);
        co_await kami::NextFrame{};
    }
    anxiousCo = {};
}

KAMI_REGISTER_TYPES {
    using D = DialogueScript;
    kami::RegisterEnum<D::BGMName>("DialogueScript.BGMName");
    kami::RegisterEnum<D::ActionTrigger>("DialogueScript.ActionTrigger");
    kami::RegisterEnum<D::CueSound>("DialogueScript.CueSound");
    kami::RegisterEnum<D::ChrEffect>("DialogueScript.ChrEffect");
    kami::Register<D>("DialogueScript")
        .KAMI_FIELD(dialogues)
        .KAMI_FIELD(dialoguePitch)
        .KAMI_FIELD(anim)
        .KAMI_FIELD(animName)
        .KAMI_FIELD(useSpriteInstead)
        .KAMI_FIELD(spriteToChange)
        .KAMI_FIELD(characterHop)
        .KAMI_FIELD(actionTriggers)
        .KAMI_FIELD(switchDirection)
        .KAMI_FIELD(zoomFloat)
        .KAMI_FIELD(triggerOtherDialogueActions)
        .KAMI_FIELD(sound)
        .KAMI_FIELD(soundPitch)
        .KAMI_FIELD(cuesSoundAt)
        .KAMI_FIELD(bgmName)
        .KAMI_FIELD(toPos)
        .KAMI_FIELD(fromPos)
        .KAMI_FIELD(arrowDir)
        .KAMI_FIELD(shakeDialogue)
        .KAMI_FIELD(effectAnim)
        .KAMI_FIELD(effectType)
        .KAMI_FIELD(objectToHit)
        .KAMI_FIELD(vibrates)
        .KAMI_FIELD(goToAffect)
        .KAMI_FIELD(enableOrDisable)
        .KAMI_FIELD(goToAffect2)
        .KAMI_FIELD(enableOrDisable2)
        .KAMI_FIELD(sceneAnimName)
        .KAMI_FIELD(continuesDirectly)
        .KAMI_FIELD(pauseClick)
        .KAMI_FIELD(rect)
        .KAMI_FIELD(situationReward)
        .KAMI_FIELD(checkSituation)
        .KAMI_FIELD(cutOff)
        .KAMI_FIELD(endActions)
        .KAMI_RUNTIME(waitAndPlaySound)
        .KAMI_RUNTIME(oriPos)
        .KAMI_RUNTIME(hopPos)
        .KAMI_RUNTIME(oriScale)
        .KAMI_RUNTIME(hopScaleAfter)
        .KAMI_RUNTIME(hopScaleBefore)
        .KAMI_RUNTIME(init)
        .KAMI_RUNTIME(facingInt)
        .KAMI_RUNTIME(vUp)
        .KAMI_METHOD(Actions)
        .KAMI_METHOD(SetIndividualEnd)
        .KAMI_METHOD(CharacterHop)
        .KAMI_METHOD(CharacterAnxious);
    // Registered here, after its base, so that the base is known when it is named.
    kami::Register<DialogueSituationScript>("DialogueSituationScript")
        .Base<DialogueScript>()
        .KAMI_FIELD(getRewardFromSituation);
}
