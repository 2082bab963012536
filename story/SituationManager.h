#pragma once

#include "platform/engine/Component.h"

// Holds every situation and refreshes them when one is completed; the rest of it is still to be built.
class SituationManager final : public kami::Component {
public:
    static inline kami::Ref<SituationManager> instance;
    int refreshes = 0;
    void Awake() override { instance = this; }
    void GetCompletedSituationNames() { ++refreshes; }
    int puzzleChecks = 0;
    void CheckPuzzlesToInit() { ++puzzleChecks; }
};
