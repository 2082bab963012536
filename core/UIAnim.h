#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"

namespace kami {
class Animator;
class Image;
} // namespace kami

// The UI animator: drives the bottom UI's controller by trigger name, slides the tiled paper
// background in and out, and fades the white overlay over the screen.
class UIAnim final : public kami::Component {
public:
    KAMI_ENUM(SetTo, None = 0, ShowInventory = 1, ShowDialogueButton = 2, ShowArchive = 3, HideAll = 4,
              HideInventory = 5, HideInstant = 6);

    kami::Ref<kami::Animator> anim;
    kami::Ref<kami::Node> tiledRT;
    kami::Vector2 archiveOffesetTiledPos{0, -1300};
    kami::Vector2 vZero{0, 0};
    kami::Vector2 offsetY{0, 40};
    kami::Ref<kami::Image> fadeWhiteBG;
    int animInt = -1;
    bool initiated = false;
    SetTo setoState = SetTo::None;
    bool fadeToWhite = false;
    kami::Color whiteColor{1, 1, 1, 1};
    kami::Color baseColor{0, 0, 0, 0};
    kami::Color clearColor{1, 1, 1, 0};
    kami::Color fadeColor{1, 1, 1, 1};
    bool animateTileIn = false;
    bool animateTileOut = false;
    bool tilesActive = false;
    float fadePerc = 2;
    float fadeWaitTime = 0;

    void PlayUIAnim(SetTo setTo, bool resetInit, bool disableAnim);
    // True while the controller's current state has not played through.
    [[nodiscard]] bool isAnimating() const;
    void QuickFlash();
    void FadeOutToWhite(bool reset, bool instant, int siblingIndex);

    void OnEnable() override;
    void Update() override;

private:
    void SlideTilesIn();
    void SlideTilesOut();
    void HideTilesNow();
    kami::Routine DisableSceneAnimAfter(float seconds);
    bool firstEnable = true;
    // The tiles' slide out has begun (the bottom UI's state reached its 20 % point).
    bool tileSlideStarted = false;
};
