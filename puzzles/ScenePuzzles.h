#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "puzzles/Draggable.h"
#include "puzzles/GameItem.h"

#include <memory>
#include <vector>

namespace kami {
class Image;
struct Sprite;
} // namespace kami
class SceneObjectActions;

// A drop target of a scene: a shape over the stage picture with a question mark as its first
// child. Hidden until a fitting item is dragged; dark with a white question mark while the item
// hovers over it; a refused drop flashes it red, shakes it and fades it out over 50 frames, and
// reveals the targets linked to it.
class ScenePuzzles final : public kami::Component {
public:
    kami::Color opaqueColor{0, 0, 0, 0.3f};
    kami::Color solidColor{1, 1, 1, 1};
    kami::Color redColor{1, 0, 0, 1};
    kami::Color clearColor{0, 0, 0, 0};
    kami::Color oriColor{1, 1, 1, 1};
    std::shared_ptr<kami::Sprite> oriSprite;
    std::vector<Draggable::InteractWith> interactionName;
    GameItem::GameItemNames interactionName2 = GameItem::GameItemNames::None;
    bool revealClue = false;
    std::shared_ptr<kami::Sprite> differentSprite;
    kami::Ref<kami::Image> img;
    kami::Ref<kami::Image> questionImg;
    kami::Color questionOriColor{1, 1, 1, 1};
    std::vector<kami::Ref<ScenePuzzles>> relatedPuzzle;
    bool initiated = false;
    int unmatchedCount = 0;
    kami::Ref<SceneObjectActions> isSituationPuzzle;
    bool wrongMove = false;
    int waitTime = 0;
    bool feedback = false;
    bool shown = false;
    bool solved = false;

    void Setup();
    [[nodiscard]] bool CheckInteractionName(Draggable* obj);
    void InteractWith(bool enter);
    void Hide();
    void Show();
    void WrongMove();
    void ShowConnectedPuzzles();

    void Awake() override;
    void Update() override;

private:
    void Initialise();
    // Links may lead back to a target already being revealed; each target is revealed once per
    // wrong move.
    void ShowConnectedPuzzles(std::vector<const ScenePuzzles*>& visited);
};
