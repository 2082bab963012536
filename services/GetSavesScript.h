#pragma once

#include "core/PlayerData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kami {
class Button;
class Image;
class Text;
} // namespace kami

// The save-slot screen. In local mode it lists the three slots of the live record with a summary
// of each, marks the slot in use and lets the player pick a slot and clear it; in cloud mode it
// puts one slot of the local record and the same slot of the record last read from the cloud save
// side by side. It never copies a record into a slot or out of one.
class GetSavesScript final : public kami::Component {
public:
    kami::Ref<kami::Text> cloudText, localText;
    std::vector<kami::Ref<kami::Text>> otherTexts;
    std::vector<kami::Ref<kami::Node>> otherRectransform;
    kami::Ref<kami::Text> cloudBtnTxt, localBtnTxt;
    std::vector<kami::Ref<kami::Image>> otherSavesOutline;
    std::vector<kami::Ref<kami::Button>> otherSavesBtn;
    kami::Ref<kami::Node> getCloudBtnRect, getLocalBtnRect, backBtnRect;
    kami::Ref<kami::Text> currentSaveText;
    bool showCloudData = false;
    std::vector<kami::Ref<kami::Text>> slots;
    std::vector<kami::Ref<kami::Image>> slotImg;

    // ---- runtime, readable by tests
    bool cloudSavesShowing = false;
    bool getCloudBtnBool = false;
    int chosenSave = 0;
    int showSaveSlot = -1;
    std::string timeStr, dateStr, chapterStr, currentStr, coinStr, filmStr, diamondStr;

    // The seven parts of a record's summary in the current language, in the order time, date,
    // chapters, current, coins, filmstrips, diamonds; an absent record gives "Empty" and six
    // empty parts.
    [[nodiscard]] static std::array<std::string, 7> SummaryParts(const PlayerData* record);
    // The summary as shown: time, date, chapters, current, filmstrips, coins, diamonds.
    [[nodiscard]] static std::string Summary(const PlayerData* record);
    // A play time as hours of its day part, minutes and seconds, two digits each.
    [[nodiscard]] static std::string FormatPlayTime(kami::TimeSpan span);

    void ShowSaveFiles();
    void ShowCloudData();
    void UpdateShowSaveSlots();
    void ChooseSaveFile(int i);
    void ReplaceLocal(int i);
    void ReplaceCloud();
    void DeleteData();

    void OnEnable() override;
    void Update() override;

private:
    std::string BuildSummary(const PlayerData* record);
    void ShowNextSlot();
    void ShowSlotTexts();
    void Close();

    kami::Vector2 cloudBoxSize{4250, 2960};
    kami::Vector2 otherBoxSize{3200, 2960};
    kami::Vector2 cloudBoxPosition1{-150, -24}, cloudBoxPosition2{150, -24}, cloudBoxPosition3{999, -24};
    std::array<kami::Vector2, 3> otherPositions{{{-230, -24}, {-3, -24}, {224, -24}}};
    kami::Color activeColor{1, 1, 1, 1};
    kami::Color inactiveColor{58.0f / 255, 18.0f / 255, 18.0f / 255, 1};
    kami::Color greyColor{0.5f, 0.5f, 0.5f, 1};
    // The cloud record the cloud-mode texts were built from (compared only, never read).
    std::shared_ptr<PlayerData> shownCloud;
};
