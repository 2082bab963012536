#pragma once

#include "core/ChapterChoices.h"
#include "core/CollectedItemChapter.h"
#include "platform/nrbf/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kami::nrbf {
struct ClassSpec;
struct Object;
class GraphBuilder;
} // namespace kami::nrbf

// The chapter the player is in and the last chapter open to them, as the game keeps them while it
// runs; the record stores them on save and gives them back on load.
struct ChapterProgress {
    std::int32_t current = 1;
    std::int32_t unlocked = 1;
};

// The player's whole progress: the one record of the save file, nested in itself for the three
// save slots. Members in declaration order, which is also their order in the file. Arrays have the
// lengths the record has always been created with; a record read from a file gets arrays that came
// back shorter padded to those lengths.
class PlayerData {
public:
    enum class DataType : std::int32_t {
        Consumables = 0,
        Chapter = 1,
        StoryItems = 2,
        Quests = 3,
        Tutorial = 4,
        Upgrades = 5,
        Endings = 6,
        Character = 7,
        OtherRealm = 8,
        CrucialChoice = 9,
        PlayerHairStat = 10,
        All = 11,
        Influence = 12,
        Treasure = 13,
        GetFilm = 14,
        AltarFilm = 15,
        CheckPoint = 20,
        UnlockedBG = 21,
        Hints = 23,
        AdTrail = 24,
        DudodoruzoGame = 25,
    };

    std::vector<std::int32_t> chapter = std::vector<std::int32_t>(2);
    std::vector<std::int32_t> consumable = std::vector<std::int32_t>(3);
    std::vector<bool> savedItemList = std::vector<bool>(20);
    std::vector<bool> missingItemList = std::vector<bool>(20);
    std::vector<bool> newStoryItemUnlocked = std::vector<bool>(20);
    std::vector<std::shared_ptr<CollectedItemChapter>> collectedItemList =
        std::vector<std::shared_ptr<CollectedItemChapter>>(15);
    std::vector<bool> unlockedQuest = std::vector<bool>(20);
    std::vector<bool> newQuestsUnlocked = std::vector<bool>(20);
    std::vector<bool> completedQuests = std::vector<bool>(20);
    std::vector<std::int32_t> questCollectedAmount = std::vector<std::int32_t>(20);
    std::vector<bool> upgrades = std::vector<bool>(20);
    std::vector<bool> newItemUnlocked = std::vector<bool>(20);
    std::vector<bool> endings = std::vector<bool>(15);
    std::vector<bool> newCharacters = std::vector<bool>(14);
    std::vector<bool> collectedCharacterIcons = std::vector<bool>(43);
    std::vector<bool> characterKeyItems = std::vector<bool>(43);
    std::vector<bool> setCharacterIcons = std::vector<bool>(39);
    std::vector<bool> otherRealmUnlock = std::vector<bool>(3);
    std::vector<std::shared_ptr<ChapterChoices>> crucialChoiceMadeInChapter =
        std::vector<std::shared_ptr<ChapterChoices>>(15);
    bool playerHairBad = false;
    std::vector<std::int32_t> influenceStats = std::vector<std::int32_t>(5);
    kami::DateTime filmDay;
    kami::DateTime altarTime;
    std::int32_t hintAmount = 0;
    std::vector<std::optional<std::string>> hintStrings = std::vector<std::optional<std::string>>(30);
    kami::TimeSpan playTime;
    std::int32_t unlockedBG = 0;
    std::optional<std::vector<std::int32_t>> itemRecoveryTags;
    std::optional<std::vector<std::int32_t>> cpScenes;
    std::int32_t tempCoin = 0;
    std::int32_t tempDiamond = 0;
    std::int32_t tempFilm = 0;
    std::int32_t tempInfDir = 0;
    std::int32_t tempBadInfLevel = 0;
    std::int32_t tempBadInfExp = 0;
    std::int32_t tempGoodInfLevel = 0;
    std::int32_t tempGoodInfExp = 0;
    std::int32_t death = 0;
    kami::DateTime savedTime;
    std::vector<std::shared_ptr<PlayerData>> otherSaveFiles = std::vector<std::shared_ptr<PlayerData>>(3);
    std::int32_t currentSaveInt = 0;
    std::int32_t adPass = 0;
    std::int32_t moreAdPass = 0;
    // Values of GameItem::GameItemNames and SituationScript::SituationNames; absent (nullopt) in
    // records read from files written before the lists existed.
    std::optional<std::vector<std::int32_t>> collecatableItems = std::vector<std::int32_t>{};
    std::optional<std::vector<std::int32_t>> completedSituations = std::vector<std::int32_t>{};

    // What a record read from a file keeps of the file's object graph beyond the values: which hint
    // strings were one object, and the two lists as the file held them. A save writes these back
    // the way the original platform would (one string object, the list's capacity, change count
    // and the values past its end), so that an unchanged record gives the file's bytes back.
    // Absent in records the game makes.
    struct ReadOrigin;
    std::shared_ptr<const ReadOrigin> origin;

    // What a section does to the record before it is saved and after it is loaded.
    void SaveData(DataType type, const ChapterProgress& chapters);
    void LoadData(DataType type, ChapterProgress& chapters);
    void SaveInfluence();
    void LoadInfluence();

    // The classes of the save file and their members, in declaration order.
    [[nodiscard]] static const std::vector<kami::nrbf::ClassSpec>& Schema();
    // The graph the save file holds for this record. Fails for slots that lead back to a record
    // that holds them, or that nest deeper than a save file may.
    [[nodiscard]] bool ToGraph(kami::nrbf::GraphBuilder& builder, std::shared_ptr<kami::nrbf::Object>& out,
                               std::string* error) const;
    // The record a graph holds: members found by name in any order, missing ones keep their
    // defaults (the two lists are absent instead), unknown ones are ignored; a member of the wrong shape or a
    // root that is not a PlayerData record fails with the reason.
    [[nodiscard]] static std::shared_ptr<PlayerData> FromGraph(const kami::nrbf::Object& root,
                                                               std::string* error);
};
