#pragma once

#include "platform/engine/Component.h"
#include "story/DialogueScript.h"
#include "story/NewNotify.h"
#include "story/SituationScript.h"

#include <memory>
#include <vector>

namespace kami {
class Animator;
class Text;
struct AudioClipAsset;
} // namespace kami
class GameItem;
class NewSceneScript;

// A little figure that pops up at random moments on a chapter's picture, stays briefly and hides
// again. Each appearance can be tapped once for a point; enough points pause the game and pay out
// the reward (an item, a situation, a scene or a hint).
class GetItemScript final : public kami::Component {
public:
    int requiredPoints = 1;
    int playerPoints = 0;
    DialogueScript::BGMName bgmName = DialogueScript::BGMName::None;
    std::vector<kami::Ref<kami::Animator>> anim;
    kami::Ref<kami::Animator> randomAnim;
    float randomSpeed = 1;
    float randomWaitTime = 0;
    int randomAction = 0;
    float randomDelay = 0;
    kami::Ref<GameItem> rewardItem;
    SituationScript::SituationNames rewardASituation = SituationScript::SituationNames::None;
    SituationScript::SituationNames disableAfterSituation = SituationScript::SituationNames::None;
    kami::Ref<NewSceneScript> scnScript;
    NewNotify::HintType hasHint = NewNotify::HintType::None;
    NewNotify::HintType obviousHint = NewNotify::HintType::None;
    kami::Ref<kami::Animator> effectAnim;
    std::shared_ptr<kami::AudioClipAsset> effectSFX;
    kami::Ref<kami::Text> amountLeftTxt;
    kami::Ref<DialogueScript> otherdialogueAction;
    bool waitForAnimInstead = false;
    bool init = false;
    kami::RoutineHandle playAnimCO;
    bool startOver = false;
    kami::RoutineHandle getRewardCO;
    bool isNewItem = false;
    bool hit = false;

    // The creation step; the dab battle runs it itself before it shows its pop-up (which is then
    // hidden until shown).
    void Init() { Create(true); }
    void ClickToGetPoints();
    void PlayRandomAnimation();
    void GetReward();
    [[nodiscard]] static bool IsDivisble(int x, int n);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Create(bool hideSelf);
    void StartAnimation();
    kami::Routine Appearance();
    kami::Routine Reward();
    [[nodiscard]] bool Finished(kami::Animator* a) const;
    bool firstActivation = true;
    // The scene copy this pop-up made; it goes with the pop-up.
    kami::Ref<kami::Node> scnCopy;
};
