/*
 * Fills the save-slot screen in one of two modes and acts on its buttons. On each enable
 * showCloudData picks the mode, and cloudSavesShowing then records which one is up for
 * ShowNextSlot, ChooseSaveFile, DeleteData and Update to check. Slot texts are put together from
 * SummaryParts by way of BuildSummary. Cloud mode steps through the slots with ShowNextSlot and
 * builds its texts again when SaveLoadManager::cloudData points to another record. Clearing a slot
 * changes the live record, saves it, closes the screen and loads the record back into the game.
 */
#include "services/GetSavesScript.h"

#include "core/NewGameManager.h"
#include "core/SaveLoadManager.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "startup/LanguageSetting.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using L = LanguageSetting;

bool English() {
    return L::language == L::Language::English;
}

// Any language other than English gets the Chinese text.
const char* Pick(const char* english, const char* chinese) {
    return English() ? english : chinese;
}

constexpr kami::Color kRed{1, 0, 0, 1};
constexpr kami::Color kYellow{1, 0.92f, 0.016f, 1};
constexpr kami::Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr kami::Color kWhite{1, 1, 1, 1};

// An index past the end and an unset reference both give null, so the widget lists may differ in
// length. Callers have to test the result before using it.
template <class T> T* At(const std::vector<kami::Ref<T>>& list, std::size_t i) {
    return i < list.size() ? list[i].Get() : nullptr;
}

void SetText(kami::Text* t, const std::string& text) {
    if (t) t->text = text;
}

void Place(kami::Node* n, kami::Vector2 pos) {
    if (n) n->rect.anchoredPosition = pos;
}

void Show(kami::Node* n, bool active) {
    if (n) n->SetActive(active);
}

std::string Int(std::int64_t v) {
    return std::to_string(v);
}

// A list too short for the index reads as 0, so a record with few or no entries still gives a
// complete summary.
std::int32_t Element(const std::vector<std::int32_t>& v, std::size_t i) {
    return i < v.size() ? v[i] : 0;
}

// The values go in by position: the current level first, then the unlocked ones, as LoadAll takes
// them out again.
ChapterProgress Chapters() {
    return {NewGameManager::currentLevel, NewGameManager::ublockedLevels};
}

// LoadData works on a local ChapterProgress, not on NewGameManager, so both values have to be
// copied back afterwards or the game would keep its old chapter progress.
void LoadAll(PlayerData& record) {
    ChapterProgress chapters = Chapters();
    record.LoadData(PlayerData::DataType::All, chapters);
    NewGameManager::currentLevel = chapters.current;
    NewGameManager::ublockedLevels = chapters.unlocked;
}

} // namespace

// The sign is dropped and whole days are cut off by the remainder of 24: 90061 seconds are 25
// hours, 1 minute and 1 second, and give "01:01:01".
std::string GetSavesScript::FormatPlayTime(kami::TimeSpan span) {
    std::int64_t seconds = span.ticks / kami::DateTime::TicksPerSecond;
    if (seconds < 0) seconds = -seconds;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buffer;
}

// Each part after the first brings its own leading line break, so plain concatenation puts one
// item on a line, while the text for an absent record stays on a single line.
std::array<std::string, 7> GetSavesScript::SummaryParts(const PlayerData* record) {
    std::array<std::string, 7> parts;
    if (!record) {
        parts[0] = Pick("Empty", "無存檔");
        return parts;
    }
    const auto day = record->savedTime.ToCivil();
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", day.day, day.month, day.year);
    parts[0] = Pick("Play Time:  ", "遊玩時間:    ") + FormatPlayTime(record->playTime);
    parts[1] = std::string("\n") + Pick("Saved On:   ", "記錄時間:    ") + date;
    parts[2] = std::string("\n") + Pick("Chapters:    ", "已玩章節:    ") + Int(Element(record->chapter, 1));
    parts[3] = std::string("\n") + Pick("Current:      ", "當前章節:    ") + Int(Element(record->chapter, 0));
    parts[4] =
        std::string("\n") + Pick("Coins:          ", "遊戲金幣:    ") + Int(Element(record->consumable, 0));
    parts[5] =
        std::string("\n") + Pick("Filmstrips:  ", "電影膠片:    ") + Int(Element(record->consumable, 1));
    parts[6] = std::string("\n") + Pick("Diamonds:  ", "遊戲鑽石:    ") + Int(Element(record->consumable, 2));
    return parts;
}

std::string GetSavesScript::Summary(const PlayerData* record) {
    const auto p = SummaryParts(record);
    return p[0] + p[1] + p[2] + p[3] + p[5] + p[4] + p[6];
}

// Gives the same text as Summary but also leaves the parts in the member strings, which therefore
// describe whichever record was summarised last. After ShowSlotTexts that is the local one.
std::string GetSavesScript::BuildSummary(const PlayerData* record) {
    const auto p = SummaryParts(record);
    timeStr = p[0];
    dateStr = p[1];
    chapterStr = p[2];
    currentStr = p[3];
    coinStr = p[4];
    filmStr = p[5];
    diamondStr = p[6];
    return timeStr + dateStr + chapterStr + currentStr + filmStr + coinStr + diamondStr;
}

void GetSavesScript::OnEnable() {
    if (showCloudData)
        ShowCloudData();
    else
        ShowSaveFiles();
}

void GetSavesScript::ShowSaveFiles() {
    PlayerData& live = SaveLoadManager::LatestData();
    // Arms the branch of ReplaceLocal that closes the screen on 4; that branch disarms it again,
    // so it works once per showing of local mode.
    getCloudBtnBool = true;
    Place(getCloudBtnRect.Get(), {0, -180});
    Show(getCloudBtnRect.Get(), true);
    Show(backBtnRect.Get(), true);
    Show(getLocalBtnRect.Get(), false);
    cloudSavesShowing = false;

    const int inUse = live.currentSaveInt;
    // The test is made once for the whole row: if the slot in use has an image, all slots get the
    // active colour, otherwise all turn grey.
    const bool inUseImage = inUse >= 0 && At(slotImg, static_cast<std::size_t>(inUse)) != nullptr;
    for (std::size_t n = 0; n < slotImg.size(); ++n) {
        const kami::Color c = inUseImage ? activeColor : greyColor;
        if (kami::Image* img = slotImg[n].Get()) {
            img->color = c;
            img->SetEnabled(true);
        }
        if (kami::Text* label = At(slots, n)) {
            label->color = c;
            label->text = Int(static_cast<std::int64_t>(n) + 1);
            label->SetEnabled(true);
        }
    }

    Show(currentSaveText ? currentSaveText->GetNode() : nullptr, false);
    SetText(cloudBtnTxt.Get(), Pick("Check Cloud Save", "檢查雲端記錄"));
    SetText(currentSaveText.Get(), Pick("Current Save", "當前遊戲記錄"));

    if (live.otherSaveFiles.empty()) {
        // Three null entries, one per slot; every reader here takes a null entry as an empty slot.
        live.otherSaveFiles = std::vector<std::shared_ptr<PlayerData>>(3);
    } else {
        for (std::size_t i = 0; i < live.otherSaveFiles.size(); ++i) {
            if (kami::Image* outline = At(otherSavesOutline, i)) outline->color = kGrey;
            kami::Text* text = At(otherTexts, i);
            if (text) text->color = kWhite;
            const PlayerData* entry = live.otherSaveFiles[i].get();
            // An entry without play time counts as unused, just like a missing one, and is offered
            // as a new save.
            if (!entry || entry->playTime.ticks <= 0) {
                if (text) {
                    text->alignment = kami::TextAnchor::MiddleCenter;
                    text->text = Pick("Create New Save", "創建新紀錄");
                }
            } else if (text) {
                text->alignment = kami::TextAnchor::MiddleLeft;
                text->text = BuildSummary(entry);
            }
            if (kami::Node* box = At(otherRectransform, i)) {
                box->rect.sizeDelta = otherBoxSize;
                if (i < otherPositions.size()) box->rect.anchoredPosition = otherPositions[i];
            }
        }
    }

    static constexpr std::array<kami::Vector2, 3> kMarker{{{-268, 70}, {-48, 70}, {208, 70}}};
    if (kami::Text* marker = currentSaveText.Get()) {
        marker->alignment = kami::TextAnchor::MiddleLeft;
        // kMarker has three places, so a currentSaveInt outside 0 to 2 leaves the marker where it
        // was.
        if (inUse >= 0 && inUse < 3) Place(marker->GetNode(), kMarker[static_cast<std::size_t>(inUse)]);
    }
    // Runs after the loop that paints the outlines grey; done earlier, the red of the slot in use
    // would be painted over.
    for (std::size_t i = 0; i < otherSavesOutline.size(); ++i) {
        if (kami::Image* outline = otherSavesOutline[i].Get()) {
            if (static_cast<int>(i) == inUse) outline->color = kRed;
            outline->SetEnabled(true);
        }
    }
}

// Reuses the first two slot boxes of local mode for the comparison, resized and moved.
// ShowSaveFiles sets sizes, positions and colours back, so a change to the layout here usually
// needs its counterpart there.
void GetSavesScript::ShowCloudData() {
    Show(currentSaveText ? currentSaveText->GetNode() : nullptr, true);
    Place(getCloudBtnRect.Get(), {-157, -160});
    Place(getLocalBtnRect.Get(), {157, -160});
    Show(getCloudBtnRect.Get(), true);
    Show(getLocalBtnRect.Get(), true);
    Show(backBtnRect.Get(), false);
    for (auto& outline : otherSavesOutline)
        if (outline) outline->color = kRed;
    for (auto& text : otherTexts)
        if (text) text->alignment = kami::TextAnchor::MiddleLeft;
    if (kami::Node* box = At(otherRectransform, 0)) {
        box->rect.sizeDelta = cloudBoxSize;
        box->rect.anchoredPosition = cloudBoxPosition1;
    }
    if (kami::Node* box = At(otherRectransform, 1)) {
        box->rect.sizeDelta = cloudBoxSize;
        box->rect.anchoredPosition = cloudBoxPosition2;
    }
    // The third box has no part in the comparison and is only moved aside to x 999; its size stays
    // as it was.
    if (kami::Node* box = At(otherRectransform, 2)) box->rect.anchoredPosition = cloudBoxPosition3;

    // Must be set before ShowNextSlot, which does nothing outside cloud mode. Starting from -1,
    // that first step lands on slot 0.
    cloudSavesShowing = true;
    showSaveSlot = -1;
    ShowNextSlot();

    if (kami::Text* title = currentSaveText.Get()) {
        title->alignment = kami::TextAnchor::MiddleCenter;
        Place(title->GetNode(), {-35, 90});
    }
    SetText(currentSaveText.Get(), Pick("Select Game Save", "選擇遊戲記錄"));
    SetText(cloudBtnTxt.Get(), Pick("Cloud Save", "雲端記錄"));
    SetText(localBtnTxt.Get(), Pick("Local Save", "系統記錄"));
}

void GetSavesScript::UpdateShowSaveSlots() {
    ShowNextSlot();
}

// Each call moves both sides to the next slot, going round 0, 1, 2, 0. The two labels carry the
// same number, one higher than the index, because both boxes show the same slot.
void GetSavesScript::ShowNextSlot() {
    if (!cloudSavesShowing) return;
    if (++showSaveSlot > 2) showSaveSlot = 0;
    for (std::size_t n = 0; n < 2; ++n) {
        if (kami::Image* img = At(slotImg, n)) img->color = activeColor;
        if (kami::Text* label = At(slots, n)) {
            label->color = activeColor;
            label->text = Int(showSaveSlot + 1);
        }
    }
    // Only two boxes are compared, so the third slot image and label are switched off;
    // ShowSaveFiles enables them again.
    if (kami::Image* img = At(slotImg, 2)) img->SetEnabled(false);
    if (kami::Text* label = At(slots, 2)) label->SetEnabled(false);
    ShowSlotTexts();
}

void GetSavesScript::Update() {
    // A read or an upload of the cloud copy that ends while cloud mode is up shows its record.
    if (cloudSavesShowing && SaveLoadManager::cloudData != shownCloud) ShowSlotTexts();
}

void GetSavesScript::ShowSlotTexts() {
    // Noted before the texts are built, so that Update does not build them again every frame.
    shownCloud = SaveLoadManager::cloudData;
    // Both records are looked up afresh: either may have been replaced since the last step.
    const auto slot = static_cast<std::size_t>(std::clamp(showSaveSlot, 0, 2));
    // A missing record, a list too short for the slot and a null entry all give null, which the
    // summary shows as "Empty".
    auto entryOf = [slot](const PlayerData* record) -> const PlayerData* {
        return record && slot < record->otherSaveFiles.size() ? record->otherSaveFiles[slot].get() : nullptr;
    };
    SetText(cloudText.Get(), BuildSummary(entryOf(SaveLoadManager::cloudData.get())));
    SetText(localText.Get(), BuildSummary(entryOf(&SaveLoadManager::LatestData())));
}

// Records the pick in chosenSave, where DeleteData finds it. Picking the slot already in use
// closes the screen; picking another keeps it open with the other two slots greyed.
void GetSavesScript::ChooseSaveFile(int i) {
    if (cloudSavesShowing || i < 0 || i > 2) return;
    if (kami::Image* outline = At(otherSavesOutline, static_cast<std::size_t>(i))) outline->color = kYellow;
    chosenSave = i;
    if (i == SaveLoadManager::LatestData().currentSaveInt) {
        Close();
        return;
    }
    Show(getCloudBtnRect.Get(), false);
    for (std::size_t n = 0; n < 3; ++n) {
        if (static_cast<int>(n) == i) continue;
        if (kami::Text* text = At(otherTexts, n)) text->color = kGrey;
        if (kami::Image* outline = At(otherSavesOutline, n)) outline->color = kGrey;
    }
}

// In local mode a number from 0 to 2 is a slot pick, and 4 closes the screen while getCloudBtnBool
// is set; once that is cleared, 4 reaches ChooseSaveFile and is ignored there. In cloud mode the
// screen closes and the next enable opens it in local mode.
void GetSavesScript::ReplaceLocal(int i) {
    if (i == 4 && getCloudBtnBool) {
        getCloudBtnBool = false;
        Close();
    } else if (!showCloudData) {
        ChooseSaveFile(i);
    } else {
        Close();
        showCloudData = false;
    }
}

void GetSavesScript::ReplaceCloud() {
    Close();
    showCloudData = false;
}

void GetSavesScript::DeleteData() {
    // Cloud mode picks no slot: a clear pressed there would clear whichever slot was picked last.
    if (cloudSavesShowing || chosenSave < 0 || chosenSave > 2) return;
    PlayerData& live = SaveLoadManager::LatestData();
    // The list may hold fewer than three entries, and the write below needs the chosen index to
    // exist. A longer list is left alone.
    if (live.otherSaveFiles.size() < 3) live.otherSaveFiles.resize(3);
    // The slot gets a new record object in place of the old one, so other holders of the old
    // pointer keep their data unchanged.
    live.otherSaveFiles[static_cast<std::size_t>(chosenSave)] = std::make_shared<PlayerData>();
    SaveLoadManager::SavePlayer(PlayerData::DataType::All);
    Close();
    // Comes after the save, so the game takes up the record with the slot already cleared.
    LoadAll(SaveLoadManager::LatestData());
}

void GetSavesScript::Close() {
    GetNode()->SetActive(false);
}

KAMI_REGISTER_TYPES {
    kami::Register<GetSavesScript>("GetSavesScript")
        .KAMI_FIELD(cloudText)
        .KAMI_FIELD(localText)
        .KAMI_FIELD(otherTexts)
        .KAMI_FIELD(otherRectransform)
        .KAMI_FIELD(cloudBtnTxt)
        .KAMI_FIELD(localBtnTxt)
        .KAMI_FIELD(otherSavesOutline)
        .KAMI_FIELD(otherSavesBtn)
        .KAMI_FIELD(getCloudBtnRect)
        .KAMI_FIELD(getLocalBtnRect)
        .KAMI_FIELD(backBtnRect)
        .KAMI_FIELD(currentSaveText)
        .KAMI_FIELD(showCloudData)
        .KAMI_FIELD(slots)
        .KAMI_FIELD(slotImg)
        .KAMI_RUNTIME(cloudSavesShowing)
        .KAMI_RUNTIME(getCloudBtnBool)
        .KAMI_RUNTIME(chosenSave)
        .KAMI_RUNTIME(showSaveSlot)
        .KAMI_METHOD(ShowSaveFiles)
        .KAMI_METHOD(ShowCloudData)
        .KAMI_METHOD(UpdateShowSaveSlots)
        .KAMI_METHOD(ChooseSaveFile)
        .KAMI_METHOD(ReplaceLocal)
        .KAMI_METHOD(ReplaceCloud)
        .KAMI_METHOD(DeleteData);
}
