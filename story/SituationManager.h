#pragma once

#include "platform/engine/Component.h"
#include "story/SituationScript.h"

#include <vector>

// Every situation of the game, entry i being the one named i. Each time the main menu has gone
// away it makes available the situations whose requirement is completed.
class SituationManager final : public kami::Component {
public:
    static inline kami::Ref<SituationManager> instance;
    std::vector<kami::Ref<SituationScript>> Situations;
    std::vector<SituationScript::SituationNames> previewSituationNames;
    static inline bool setPreview = false;

    static void GetCompletedSituationNames() { setPreview = true; }
    void CheckPuzzlesToInit();

    void Awake() override { instance = this; }
    void Start() override;
    void Update() override;

private:
    void CopyCompleted();
    void EnableYuOnLoadingScreen();
};
