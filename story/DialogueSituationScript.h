#pragma once

#include "story/DialogueScript.h"

class SituationScript;

// A line of a situation's monologue. It names the situation it belongs to, and it has no
// per-frame step: a sound cued after the typing never plays on such a line.
class DialogueSituationScript final : public DialogueScript {
public:
    kami::Ref<SituationScript> getRewardFromSituation;

    void Update() override {}
};
