#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"

class BagSlot;

// An item the player can own. The game core puts items into the bag or the archive; its names,
// descriptions and save record are still to be built.
class GameItem final : public kami::Component {
public:
    KAMI_ENUM(GameItemNames, None = 0, Virus = 1, Shae = 2, Yu = 3, Battery = 4, Flashlight = 5,
              WaterBottle = 6, MeasuringTape = 7, BoxOfMask = 8, Hand = 9, Glasses = 10, ToiletPaper = 11,
              Icecream = 12, Rice = 13, JossStick = 14, AlarmClock = 15);

    GameItemNames itemName = GameItemNames::None;
    kami::Ref<BagSlot> inBag;
};
