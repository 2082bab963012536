#pragma once

#include "platform/engine/Component.h"
#include "story/SituationScript.h"

#include <memory>

namespace kami {
class Animator;
struct AudioClipAsset;
} // namespace kami

// The demon fight: the attack is one long animation, and tapping the demon more than
// `hitDifficulty` times before it is 97 % through deflects it. After a loss the player may be
// asked to fight again (the notification box sets `reset`).
class AdAttackScript final : public kami::Component {
public:
    kami::Ref<kami::Animator> anim;
    kami::Ref<kami::Animator> hitAnim;
    kami::Ref<kami::Node> hitAnimRect;
    std::shared_ptr<kami::AudioClipAsset> hitSfx;
    std::shared_ptr<kami::AudioClipAsset> balloonSfx;
    std::shared_ptr<kami::AudioClipAsset> damageSfx;
    SituationScript::SituationNames situationToAskToReplay = SituationScript::SituationNames::None;
    int hitDifficulty = 20;

    int playedCount = 0;
    bool gameEnds = false;
    int hitCount = 0;
    static inline bool reset = false;
    kami::RoutineHandle endGameCO;
    bool replay = false;
    bool deflected = false;
    bool proceed = false;

    // The demon's button, on every tap.
    void HitDemon();
    void EndGameNow();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void StartFight();
    kami::Routine EndGame();
    [[nodiscard]] float AttackTime() const;
    // Waits until the tap prompt asked for with an end-scene request has been tapped away.
    kami::Routine WaitForPrompt();
};
