#pragma once

#include "platform/engine/Component.h"

#include <vector>

class ScenePuzzles;

// The drag watcher of a scene: prepares the scene's targets when it starts and, while an item
// is dragged, reveals the first target that fits it.
class DetectDrag final : public kami::Component {
public:
    std::vector<kami::Ref<ScenePuzzles>> scenePuzzles;
    kami::Ref<ScenePuzzles> enabledPuzzle;

    void CheckScenePuzzles();
    void RemoveEnabledPuzzle();

    void Start() override;
    void Update() override;
};
