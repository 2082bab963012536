// The sections' rules before saving and after loading, and what a record read from a file is
// made to hold before the game uses its values as indices.
#include "core/SaveLoadManager.h"
#include "platform/nrbf/GraphBuilder.h"
#include "platform/nrbf/Writer.h"

#include <gtest/gtest.h>

using DataType = PlayerData::DataType;

namespace {

// Checks PlayerData by changing a record in memory, calling SaveData or LoadData for one section
// and looking at the record and at the ChapterProgress passed along. Values cross between the two
// both ways: a story save copies the current chapter into the record, and a story load sets the
// progress from it. Other tests go through SaveLoadManager instead, with a hand-made stream that
// lacks most members or with slots nested too deep. The chapter count is static state that the
// story load depends on.
class PlayerDataTest : public ::testing::Test {
protected:
    // chapterCount outlives a test and the story load test changes it, so it is set again before
    // each one. The progress object needs no reset, as GoogleTest makes a new fixture for every
    // test.
    void SetUp() override { SaveLoadManager::chapterCount = 4; }
    ChapterProgress chapters;
};

// The saved form stands in for a comparison of all saved fields at once. A failed save is reported
// and gives an empty string; ASSERT cannot be used in a function that returns a value.
std::string Bytes(const PlayerData& r) {
    std::string error;
    auto bytes = SaveLoadManager::Serialize(r, &error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or("");
}

// A stream whose PlayerData has just these members, as an older or a foreign writer might leave it.
std::string PartialRecord(const std::vector<std::pair<kami::nrbf::MemberSpec, kami::nrbf::Value>>& members) {
    kami::nrbf::GraphBuilder b;
    // Specs and values run in parallel: values[i] belongs to the member described by specs[i], so
    // both loops must keep the order of the argument.
    std::vector<kami::nrbf::MemberSpec> specs;
    for (const auto& m : members)
        specs.push_back(m.first);
    auto root = b.NewRecord("PlayerData", specs);
    for (std::size_t i = 0; i < members.size(); ++i)
        root->values[i] = members[i].second;
    std::string bytes;
    EXPECT_TRUE(kami::nrbf::Writer::Write(root, bytes));
    return bytes;
}

} // namespace

TEST_F(PlayerDataTest, ConsumablesAreCappedBeforeSaving) {
    PlayerData r;
    // One value above the cap, one below and one exactly on it: only the first changes, from
    // 1000001 to 999999.
    r.consumable = {1000001, 5, 999999};
    r.SaveData(DataType::Consumables, chapters);
    EXPECT_EQ(r.consumable, (std::vector<std::int32_t>{999999, 5, 999999}));
}

TEST_F(PlayerDataTest, StorySaveTakesTheCurrentChapterAndTheTime) {
    PlayerData r;
    // Both entries differ from the current chapter, so both writes show. The second goes down from
    // 5 to 3: the save overwrites it and does not keep the higher one.
    r.chapter = {1, 5};
    chapters.current = 3;
    // The clock is read on both sides of the save, and the bounds include equality because
    // readings may fall on the same tick.
    kami::DateTime before = kami::DateTime::Now();
    r.SaveData(DataType::DudodoruzoGame, chapters);
    kami::DateTime after = kami::DateTime::Now();
    EXPECT_EQ(r.chapter, (std::vector<std::int32_t>{3, 3}));
    EXPECT_EQ(r.filmDay.kind, kami::DateTime::Kind::Local);
    EXPECT_GE(r.filmDay.ticks, before.ticks);
    EXPECT_LE(r.filmDay.ticks, after.ticks);
}

TEST_F(PlayerDataTest, AdTrailAddsFourteenPasses) {
    PlayerData r;
    // Starting from 3 shows that the passes are added, 3 + 14 = 17, and not set to 14.
    r.moreAdPass = 3;
    r.SaveData(DataType::AdTrail, chapters);
    EXPECT_EQ(r.moreAdPass, 17);
}

TEST_F(PlayerDataTest, SectionsWithoutRulesLeaveTheRecordAsItWas) {
    PlayerData r;
    // These values are bait for the rules of other sections: an amount above the cap, a chapter 0
    // and an absent item list. A rule run for the wrong section would change the bytes.
    r.consumable = {1000001, 2, 3};
    r.chapter = {0, 2};
    r.collecatableItems.reset();
    const std::string before = Bytes(r);
    // A section that is given a rule touching this record must leave this list.
    for (int t : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 20, 21, 23}) {
        r.SaveData(static_cast<DataType>(t), chapters);
        r.LoadData(static_cast<DataType>(t), chapters);
        EXPECT_EQ(Bytes(r), before) << "section " << t;
    }
    EXPECT_EQ(chapters.current, 1);
}

TEST_F(PlayerDataTest, ChapterLoadTurnsChapterZeroIntoOne) {
    PlayerData r;
    // The new record's chapter 0 is corrected in the record itself, unlike in the story load,
    // which leaves the stored value alone.
    r.LoadData(DataType::Chapter, chapters);
    EXPECT_EQ(r.chapter[0], 1);
    r.chapter[0] = 3;
    r.LoadData(DataType::Chapter, chapters);
    EXPECT_EQ(r.chapter[0], 3);
}

TEST_F(PlayerDataTest, StoryLoadSetsTheChaptersWithinTheGamesChapters) {
    struct Case {
        std::int32_t stored0, stored1;
        int chapters, level, unlocked;
    };
    // The first stored value is held between 1 and the chapter count: with 4 chapters 9 gives 4,
    // and 0 or -3 gives 1. The second is passed on as it is, so 9 stays 9 even with 4 chapters.
    for (Case c : {Case{4, 6, 6, 4, 6}, Case{0, 0, 4, 1, 0}, Case{9, 9, 4, 4, 9}, Case{-3, 2, 4, 1, 2}}) {
        PlayerData r;
        r.chapter = {c.stored0, c.stored1};
        SaveLoadManager::chapterCount = c.chapters;
        // The progress object is shared by the cases, so each load must overwrite both values the
        // case before it left.
        r.LoadData(DataType::DudodoruzoGame, chapters);
        EXPECT_EQ(chapters.current, c.level) << c.stored0;
        EXPECT_EQ(chapters.unlocked, c.unlocked) << c.stored0;
        EXPECT_EQ(r.chapter[0], c.stored0) << "the record keeps its value";
    }
}

TEST_F(PlayerDataTest, StoryLoadCreatesAnAbsentItemList) {
    PlayerData r;
    r.collecatableItems.reset();
    r.LoadData(DataType::DudodoruzoGame, chapters);
    EXPECT_EQ(r.collecatableItems, std::vector<std::int32_t>{});
    // The second load finds a list with an item in it and must keep it; only an absent list is
    // created.
    r.collecatableItems->push_back(4);
    r.LoadData(DataType::DudodoruzoGame, chapters);
    EXPECT_EQ(r.collecatableItems, std::vector<std::int32_t>{4});
}

TEST_F(PlayerDataTest, ShortAndMissingArraysArePaddedLongOnesKept) {
    using kami::nrbf::GraphBuilder;
    using kami::nrbf::MemberKind;
    std::vector<std::int32_t> one = {2};
    std::vector<std::int32_t> five = {1, 2, 3, 4, 5};
    // Only five members are in the stream, each off in its own way: too short, null, too long, too
    // few slots, and an index out of range. Members left out, such as savedItemList, must still
    // get their full length.
    std::string bytes = PartialRecord({
        {{"chapter", MemberKind::Int32Array, {}}, GraphBuilder::Int32Array(one)},
        {{"consumable", MemberKind::Int32Array, {}}, kami::nrbf::Value::Null()},
        {{"influenceStats", MemberKind::Int32Array, {}}, GraphBuilder::Int32Array(five)},
        {{"otherSaveFiles", MemberKind::RecordArray, "PlayerData"},
         GraphBuilder::RecordArray("PlayerData", kami::nrbf::kGameLibrary, {kami::nrbf::Value::Null()})},
        {{"currentSaveInt", MemberKind::Int32, {}}, GraphBuilder::Int32(7)},
    });
    std::string error;
    auto r = SaveLoadManager::Deserialize(bytes, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->chapter, (std::vector<std::int32_t>{2, 0}));
    EXPECT_EQ(r->consumable, (std::vector<std::int32_t>{0, 0, 0}));
    // Longer arrays are not cut: all five values stay.
    EXPECT_EQ(r->influenceStats, five);
    EXPECT_EQ(r->otherSaveFiles.size(), 3u);
    EXPECT_EQ(r->savedItemList.size(), 20u);
    // 7 is lowered to 2, the last index into three slots.
    EXPECT_EQ(r->currentSaveInt, 2) << "the slot in use indexes the three slots";
    // The rules that index these arrays now find them.
    r->SaveData(DataType::Consumables, chapters);
    r->LoadData(DataType::DudodoruzoGame, chapters);
    EXPECT_EQ(chapters.current, 2);
}

TEST_F(PlayerDataTest, CollectedStateCopiesTheTrueEntries) {
    CollectedItemChapter c;
    c.SetCollectedState({false, true, true, false});
    EXPECT_EQ(c.collectedItem, (std::vector<bool>{false, true, true, false}));
    // Entry 1 is already true and stays true, so the call does not toggle it.
    c.ChangeCollectedState(1);
    EXPECT_EQ(c.collectedItem, (std::vector<bool>{false, true, true, false}));
}

TEST_F(PlayerDataTest, SlotsThatLeadBackOrNestTooDeepAreNotWritten) {
    auto root = std::make_shared<PlayerData>();
    // The record now holds itself, the shortest loop there is; saving must fail with a message
    // instead of following it forever.
    root->otherSaveFiles[1] = root;
    std::string error;
    EXPECT_FALSE(SaveLoadManager::Serialize(*root, &error));
    EXPECT_NE(error.find("holds it"), std::string::npos) << error;
    // Breaks the loop of shared pointers, without which the record would never be freed.
    root->otherSaveFiles[1].reset();

    auto deep = std::make_shared<PlayerData>();
    // Walks down the chain without owning it; each record is kept alive by the slot above it.
    PlayerData* at = deep.get();
    for (int i = 0; i < 20; ++i) {
        at->otherSaveFiles[0] = std::make_shared<PlayerData>();
        at = at->otherSaveFiles[0].get();
    }
    EXPECT_FALSE(SaveLoadManager::Serialize(*deep, &error));
    EXPECT_NE(error.find("deeper"), std::string::npos) << error;

    // The deepest nesting that is written also reads back.
    auto ok = std::make_shared<PlayerData>();
    at = ok.get();
    // Seven slots below the root make eight nested records, which must pass both the writing and
    // the reading limit.
    for (int i = 0; i < 7; ++i) {
        at->otherSaveFiles[0] = std::make_shared<PlayerData>();
        at = at->otherSaveFiles[0].get();
    }
    auto bytes = SaveLoadManager::Serialize(*ok, &error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_TRUE(SaveLoadManager::Deserialize(*bytes, &error)) << error;
}
