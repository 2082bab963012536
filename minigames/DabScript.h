#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "story/SituationScript.h"

#include <memory>
#include <vector>

namespace kami {
class Animator;
class Button;
class Collider2D;
class Image;
class Text;
struct AudioClipAsset;
struct Sprite;
} // namespace kami
class GameItem;
class GetItemScript;

// The dance battle: buttons fly from the right through the hit zone, and a tap while one is in
// the zone is a hit. The countdown runs 25 s; events late in the battle weigh more. At the end a
// rank from S to E is shown and a win (80 points or more) or a loss goes to the scene group. More
// than 50 misses end the battle with a shock instead.
class DabScript final : public kami::Component {
public:
    std::vector<kami::Ref<kami::Button>> hitButtons;
    int buttonInt = 0;
    kami::Ref<kami::Collider2D> hitZone;
    kami::Ref<kami::Animator> anim;
    kami::Ref<kami::Animator> dollAnim;
    kami::Ref<kami::Text> missTxt;
    kami::Ref<kami::Text> greatTxt;
    kami::Ref<kami::Text> resultPointTxt;
    kami::Ref<kami::Image> resultRankImg;
    std::vector<std::shared_ptr<kami::Sprite>> rankSprites;
    kami::Ref<kami::Animator> comboAnim;
    std::shared_ptr<kami::AudioClipAsset> correctSFX, wrongSfx, whistleSFX;
    kami::Vector2 startPos{};
    kami::Vector2 endPos{};
    float launchSpeed = 350;
    float timeSpeed = 0.04f;
    float waitTime = 1;
    kami::Ref<kami::Image> countdownBar;
    float playerPoints = 0;
    float multiplier = 100;
    float totalPoints = 0;
    int greatCount = 0, missCount = 0, comboCount = 0;
    bool canLaunch = false;
    bool gameEnds = false;
    kami::Ref<GetItemScript> hasGetItem;
    SituationScript::SituationNames getItemRequirement = SituationScript::SituationNames::None;
    SituationScript::SituationNames getItemReward = SituationScript::SituationNames::None;
    kami::Ref<GameItem> gItemRewardSRank;
    SituationScript::SituationNames rewardSituationS = SituationScript::SituationNames::None;
    kami::Ref<kami::Node> rewardGO;
    kami::Ref<kami::Node> tvBadConnectionGO;
    float defaultSpeed = 350;
    float difficulty = 25;
    float defaultDifficulty = 25;
    float easyDifficulty = 20;
    kami::RoutineHandle startGameCO;
    bool proceedFromResult = false;
    kami::RoutineHandle countDownCO;
    bool canDabNow = false;
    kami::RoutineHandle shockCO;
    kami::Ref<kami::Animator> shockAnim;
    bool shockDone = false;
    std::vector<kami::Ref<kami::Button>> privatehitbtns;
    std::vector<bool> privateCanShoot;
    bool launchAnother = false;
    int fireCount = 0;

    // The result of the last battle that reached its results (-1 before any).
    int finalPoints = -1;
    // The bad-connection screen's "tap to continue" has been tapped.
    bool leftForMainMenu = false;

    void DanceNow(kami::Button* btn, bool canDab, bool tapped);
    void DabNow();
    void ShockPlayer();
    void Reward();
    // The bad-connection screen's "tap to continue": back to the main menu.
    void BackFromBadConnection();

    // The result of `playerPoints` out of `totalPoints`, in whole points (an exact half goes
    // to the even neighbour); nothing scored at all is 0.
    [[nodiscard]] static int FinalPoints(float playerPoints, float totalPoints);
    // The rank picture's index (S = 0 … E = 5) of a result.
    [[nodiscard]] static int RankIndex(int finalPoints);

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    kami::Routine StartGame();
    kami::Routine CountDown();
    kami::Routine FireAway();
    kami::Routine WaitForShock();
    void PutAtStart(kami::Button& btn) const;
    [[nodiscard]] float Fill() const;
    [[nodiscard]] bool StateDone(const kami::Animator* a) const;
};
