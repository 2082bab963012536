#pragma once

#include "core/RandomScnManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "story/SituationScript.h"

#include <vector>

class NewSceneScript;

// One end-scene group: its start scene, the question or mini-game it leads to, its win, lose and
// end scenes and its outcome. The entries live on the end-scene group object and keep their
// counters for as long as the game screen runs.
class ScnGroups final : public kami::Component {
public:
    KAMI_ENUM(CheckEnd, None = 0, Yes = 1, No = 2, Win = 3, Lose = 4, Completed = 5);
    KAMI_ENUM(SetAction, None = 0, ShowAd = 1, MainMenu = 2, MiniGame = 3, AdAttack = 4);
    KAMI_ENUM(ScnType, Default = 0, Random = 1, Sequental = 2);
    KAMI_ENUM(Outcomes, None = 0, ShowAd = 1, ShowNotify = 2, MainMenu = 3, DabMiniGame = 4, AdAttack = 5);
    KAMI_ENUM(GameOutcome, None = 0, Start = 1, Win = 2, Lose = 3);
    using ScnNames = RandomScnManager::ScnNames;

    ScnNames group = ScnNames::None;
    ScnType type = ScnType::Default;
    std::vector<kami::Ref<NewSceneScript>> startScns;
    std::vector<kami::Ref<NewSceneScript>> endScns;
    bool isMiniGame = false;
    std::vector<kami::Ref<NewSceneScript>> winScn;
    std::vector<kami::Ref<NewSceneScript>> loseScn;
    Outcomes groupOutcome = Outcomes::None;
    SituationScript::SituationNames missionName = SituationScript::SituationNames::None;
    SetAction setAction = SetAction::None;
    SituationScript::SituationNames requireSituation = SituationScript::SituationNames::None;

    kami::Ref<RandomScnManager> localScnManager;
    bool startScnCompleted = false;
    int appearedCount = 0;
    int endAppearedCount = 0;
    GameOutcome gameOutcome = GameOutcome::None;

    // The state machine: a group dialogue read to its end (None), the sponsor answer (Yes/No), the
    // dab battle's result (Win/Lose), or the end of the group (Completed).
    void Actions(CheckEnd checkEnd);
    void EndStartScn(CheckEnd winOrLose);
    void StartScn(RandomScnManager* scnManager);
    [[nodiscard]] bool CheckRequirement(const RandomScnManager* t) const;

    // A group with none of win, lose or end scenes.
    [[nodiscard]] bool HasNoFollowUp() const { return winScn.empty() && loseScn.empty() && endScns.empty(); }

private:
    // Plays the dialogue of `scene` in the group's own presenter; false when there is none to play.
    bool PlayScene(NewSceneScript* scene);
    // A random entry of `list`; false for an empty list (nothing played).
    bool PlayRandom(const std::vector<kami::Ref<NewSceneScript>>& list);
    void EndSceneAdvance();
    // Unless the tap prompt is up (its owner returns then), back to the main menu.
    void ReturnToMainMenu();
    // Where the group would stand still or start nothing: the advertising gate's no-advertisement
    // path, so the next tap still returns to the main menu with the chapter's progress.
    void DeadEnd(const char* why);
};
