#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"
#include "platform/ui/PointerEventData.h"
#include "puzzles/GameItem.h"

namespace kami {
class Collider2D;
class Image;
} // namespace kami
class BagSlot;
class ScenePuzzles;

// Makes an item's picture draggable with one finger. A drop on a scene target tries to use the
// item, a drop on a bag pocket while the archive is open moves it into the bag, any other drop
// sends it home to its slot with a short bounce. One item is dragged at a time.
class Draggable final : public kami::Component, public kami::IDragHandler {
public:
    KAMI_ENUM(InteractWith, None = 0, Shae = 1, Yu = 2, Demon = 3, Ghost = 4, Battery = 5, Flashlight = 6,
              WaterBottle = 7, Hand = 8, BoxOfMask = 9, MeasuringTape = 10, Glasses = 11, ToiletPaper = 12,
              Icecream = 13, Rice = 14, JossStick = 15, AlarmClock = 16);

    kami::Ref<kami::Node> rT;
    kami::Ref<kami::Image> image;
    kami::Vector2 largerScale{0.5f, 0.5f};
    kami::Vector2 oriScale{1, 1};
    kami::Vector2 oriPos{};
    kami::Color greyColor{0.5f, 0.5f, 0.5f, 1};
    kami::Color whiteColor{1, 1, 1, 1};
    kami::Ref<GameItem> gItem;
    GameItem::GameItemNames itemName = GameItem::GameItemNames::None;
    InteractWith interactionName = InteractWith::None;
    static inline kami::Ref<Draggable> currentDrag;
    bool hidden = false;
    kami::Vector2 offsetPos{9999, 9999};
    kami::RoutineHandle bounceCO;
    kami::Vector2 toPos{}, fromPos{};
    bool canDrag = true;
    static inline kami::Ref<ScenePuzzles> interactablePuzzle;
    kami::Ref<BagSlot> archiveSlot;
    kami::Ref<BagSlot> bagSlot;
    static inline kami::Ref<BagSlot> detectedBagSlot;

    void Drag();
    void Release();
    void SetOriRect();
    void RemoveFromBag(BagSlot* bgSlot = nullptr);
    void HitArchive(bool isEnter, kami::Collider2D* other);
    void CheckBoxSlot(int i, bool reset);
    // The bag column under a pointer at `x` on a screen `width` pixels wide: its quarters, in
    // whole pixels.
    [[nodiscard]] static int BagColumn(float x, int width);

    void Awake() override;
    void Update() override;
    void OnTriggerEnter2D(kami::Collider2D* other) override;
    void OnTriggerExit2D(kami::Collider2D* other) override;
    void OnDrag(kami::PointerEventData& data) override;

private:
    kami::Routine Bounce();
    // The pocket this drag put the item into when it touched it in the in-game archive.
    kami::Ref<BagSlot> placedByContact;
};
