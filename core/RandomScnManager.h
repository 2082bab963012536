#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"
#include "story/SituationScript.h"

#include <vector>

class NewDialogueManager;
class ScnGroups;

// Chooses and starts the end-scene group each time the group object is shown after a chapter: the
// group of the player's mission when it is due, otherwise a random eligible one.
class RandomScnManager final : public kami::Component {
public:
    KAMI_ENUM(ScnNames, None = -1, AdAttack = 0, ShaeLie = 1, YuPlea = 2, DemonForce = 3, DabGame = 4,
              ToiletBreak = 5);

    kami::Ref<NewDialogueManager> indiDialogueManager;
    std::vector<kami::Ref<ScnGroups>> scnGroups;
    std::vector<kami::Ref<kami::Node>> allCharacters;
    kami::Ref<ScnGroups> currentGroup;
    ScnNames lastGroupName = ScnNames::None;

    kami::Ref<kami::Node> rT;
    int randomInt = 0;
    bool initiated = false;
    kami::Vector2 offsetPos{900, 0};
    kami::Vector2 oriPos{0, 0};

    static inline bool sceneObtained = false;
    static inline SituationScript::SituationNames missionAssigned = SituationScript::SituationNames::None;
    // 0: the mission group is due.
    static inline int missionCount = 0;
    static void SetMissionCount(int i) { missionCount = i; }

    // `missionAssigned` := none if `removeMission`, else `assigned`, with the dab battle's S-rank
    // situation standing as its A-rank one.
    static void SetMissionAssigned(SituationScript::SituationNames assigned, bool removeMission);
    // The current group; with `setNull` it is cleared and none is returned.
    ScnGroups* CurrentScnGroup(bool setNull);
    // Chooses and starts a group unless one has been chosen for this appearance.
    void ChooseGroup();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};
