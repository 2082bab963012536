#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "puzzles/ArchiveScript.h"

#include <string>
#include <vector>

namespace kami {
class Image;
}
class BagSlot;
class Draggable;

// An item of the story: its picture, its names and descriptions in three languages, where it
// lies (a bag slot, an archive slot or nowhere) and whether the player has collected it.
class GameItem final : public kami::Component {
public:
    KAMI_ENUM(GameItemNames, None = 0, Virus = 1, Shae = 2, Yu = 3, Battery = 4, Flashlight = 5,
              WaterBottle = 6, MeasuringTape = 7, BoxOfMask = 8, Hand = 9, Glasses = 10, ToiletPaper = 11,
              Icecream = 12, Rice = 13, JossStick = 14, AlarmClock = 15);

    kami::Ref<kami::Node> rT;
    kami::Ref<kami::Image> img;
    GameItemNames itemName = GameItemNames::None;
    std::string itemNameE, itemNameC, itemNameJ;
    std::string itemDesE, itemDesC, itemDesJ;
    std::vector<std::string> itemNameStr, itemDesStr;
    kami::Ref<Draggable> dragScript;
    kami::Ref<BagSlot> inBag;
    bool isHidden = false;
    bool isUnlocked = false;
    bool archiveButton = false;
    ArchiveScript::ArchiveSets inArchiveSet = ArchiveScript::ArchiveSets::A;

    [[nodiscard]] std::string GetName();
    [[nodiscard]] std::string GetDes();
    void AddItemToSaveFile();
    void RemoveFromBag();
    void RemoveFromArchive();
    void ShowItemInfo();
};
