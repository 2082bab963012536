#pragma once

#include "platform/engine/Component.h"
#include "puzzles/Draggable.h"
#include "story/SituationScript.h"

#include <vector>

class DialogueScript;
class NewSceneScript;

// One action of a chapter: what a solved interaction does (show or hide objects, run a line's
// actions, request a scene, complete a situation).
class SceneObjectActions final : public kami::Component {
public:
    Draggable::InteractWith interactName = Draggable::InteractWith::None;
    std::vector<kami::Ref<kami::Node>> linkedObjects;
    kami::Ref<kami::Node> goToAffect;
    bool enableOrDisable = false;
    kami::Ref<kami::Node> goToAffect2;
    bool enableOrDisable2 = false;
    kami::Ref<DialogueScript> dialogueSettingsOnInitiate;
    kami::Ref<NewSceneScript> enableScnScript;
    kami::Ref<SituationScript> solveSituation;
    kami::Ref<SituationScript> runAMonologue;
    bool scnKamishibaiCut = false;
    float delay = 0;
    std::vector<Draggable::InteractWith> prerequisiteInteraction;
    bool sceneSituation = false;
    SituationScript::SituationNames rewardThisSituation = SituationScript::SituationNames::None;

    void RunActions();
    // True for an action that has already run, and for one whose linked objects contain `gO`.
    [[nodiscard]] bool CheckLinkedObjects(kami::Node* gO) const;

    bool saveCP = false;
    bool removeCP = false;
};
