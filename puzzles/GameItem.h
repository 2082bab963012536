#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"

#include <string>
#include <vector>

namespace kami {
class Image;
}
class BagSlot;

// An item the player can own. The game core puts items into the bag or the archive; its names,
// descriptions and save record are still to be built.
class GameItem final : public kami::Component {
public:
    KAMI_ENUM(GameItemNames, None = 0, Virus = 1, Shae = 2, Yu = 3, Battery = 4, Flashlight = 5,
              WaterBottle = 6, MeasuringTape = 7, BoxOfMask = 8, Hand = 9, Glasses = 10, ToiletPaper = 11,
              Icecream = 12, Rice = 13, JossStick = 14, AlarmClock = 15);

    kami::Ref<kami::Image> img;
    GameItemNames itemName = GameItemNames::None;
    std::string itemNameE, itemNameC, itemNameJ;
    std::string itemDesE, itemDesC, itemDesJ;
    std::vector<std::string> itemNameStr, itemDesStr;
    kami::Ref<BagSlot> inBag;
    bool archiveButton = false;

    // The name and the description in the current language; the lists are filled on first use.
    std::string GetName();
    std::string GetDes();
    // Records the item as collected and saves.
    void AddItemToSaveFile();
};
