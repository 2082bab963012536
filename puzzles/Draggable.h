#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"

class BagSlot;
class GameItem;
class ScenePuzzles;

// A draggable item picture; the dragging itself is still to be built. The game core reads
// the drag state and takes a used item out of the bag.
class Draggable final : public kami::Component {
public:
    KAMI_ENUM(InteractWith, None = 0, Shae = 1, Yu = 2, Demon = 3, Ghost = 4, Battery = 5, Flashlight = 6,
              WaterBottle = 7, Hand = 8, BoxOfMask = 9, MeasuringTape = 10, Glasses = 11, ToiletPaper = 12,
              Icecream = 13, Rice = 14, JossStick = 15, AlarmClock = 16);

    static inline kami::Ref<Draggable> currentDrag;
    static inline kami::Ref<ScenePuzzles> interactablePuzzle;
    static inline kami::Ref<BagSlot> detectedBagSlot;

    kami::Ref<GameItem> gItem;
    InteractWith interactionName = InteractWith::None;

    // Takes the item out of the slot it lies in.
    void RemoveFromBag();
};
