/*
 * Links the dragged item to the scene's ScenePuzzles. Each frame of a drag looks for a fitting
 * target until one is stored in enabledPuzzle, and the end of the drag hides and forgets it. Start
 * has to set the targets up before that.
 */
#include "puzzles/DetectDrag.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/physics2d/Collider2D.h"
#include "puzzles/Draggable.h"
#include "puzzles/ScenePuzzles.h"

#include <algorithm>

void DetectDrag::Start() {
    for (auto& p : scenePuzzles)
        if (ScenePuzzles* target = p.Get()) target->Setup();
}

void DetectDrag::Update() {
    if (Draggable::currentDrag) {
        CheckScenePuzzles();
    } else if (enabledPuzzle) {
        // Hiding comes before clearing, because RemoveEnabledPuzzle finds its target through
        // enabledPuzzle.
        RemoveEnabledPuzzle();
        enabledPuzzle = nullptr;
    }
}

void DetectDrag::CheckScenePuzzles() {
    // One target per drag: once it is found, the search rests until Update clears it.
    if (enabledPuzzle) return;
    Draggable* drag = Draggable::currentDrag.Get();
    if (!drag) return;
    for (auto& p : scenePuzzles) {
        ScenePuzzles* target = p.Get();
        if (!target) continue;
        const auto& names = target->interactionName;
        const bool fits = std::find(names.begin(), names.end(), drag->interactionName) != names.end() ||
                          target->interactionName2 == drag->itemName;
        if (!fits) continue;
        // A fitting target with wrongMove set ends the search for this frame, so no later target
        // in the list is shown instead. The next frame tries again.
        if (target->wrongMove) return;
        enabledPuzzle = target;
        target->Show();
        return;
    }
}

void DetectDrag::RemoveEnabledPuzzle() {
    if (ScenePuzzles* target = enabledPuzzle.Get())
        if (!target->wrongMove) target->Hide();
}

namespace {

void CheckTargets(const kami::Node& node, std::vector<std::string>& problems) {
    for (auto& c : node.Components())
        if (auto* collider = dynamic_cast<const kami::Collider2D*>(c.get()))
            if (node.tag == "object" && !node.GetComponent<ScenePuzzles>()) {
                problems.push_back(node.Path() +
                                   " is tagged \"object\" and has a collider but no ScenePuzzles");
                (void)collider;
                // One report per node is enough, however many colliders it has.
                break;
            }
    for (auto& child : node.Children())
        CheckTargets(*child, problems);
}

} // namespace

KAMI_REGISTER_TYPES {
    kami::Register<DetectDrag>("DetectDrag")
        .KAMI_FIELD(scenePuzzles)
        .KAMI_RUNTIME(enabledPuzzle)
        .Check([](const DetectDrag& d, std::vector<std::string>& problems) {
            // Every drop target the drag can touch in this scene's tree decides through its
            // ScenePuzzles.
            if (const kami::Node* node = d.GetNode()) CheckTargets(*node->Root(), problems);
        });
}
