#pragma once

#include "platform/engine/Component.h"
#include "story/SituationScript.h"

// Chooses the end-scene group after a chapter; the choice itself is still to be built. The game
// core uses the flags below and clears the current group behind the curtain.
class RandomScnManager final : public kami::Component {
public:
    static inline bool sceneObtained = false;
    static inline SituationScript::SituationNames missionAssigned = SituationScript::SituationNames::None;
    // 0: the mission group is due.
    static inline int missionCount = 0;
    static void SetMissionCount(int i) { missionCount = i; }

    kami::Ref<kami::Component> currentGroup;

    // `missionAssigned` := none if `removeMission`, else `assigned`, with the dab battle's S-rank
    // situation standing as its A-rank one.
    static void SetMissionAssigned(SituationScript::SituationNames assigned, bool removeMission);
    // The current group; with `setNull` it is cleared and none is returned.
    kami::Component* CurrentScnGroup(bool setNull);
};
