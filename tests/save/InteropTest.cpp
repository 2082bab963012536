// The reader, the writer and the JSON form against files written by the original platform.
#include "core/SaveLoadManager.h"
#include "platform/nrbf/GraphBuilder.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"
#include "tests/save/SaveTestSupport.h"
#include "tools/save/CanonicalJson.h"
#include "tools/save/JsonValue.h"
#include "tools/save/RecordFromJson.h"

#include <gtest/gtest.h>

using savetest::Fixture;

// Runs each vector, named without its extension, three ways: the .bin is read and printed as JSON,
// the .json is turned back into bytes, and the .bin is read and written with no JSON between.
// RecordVectorTest adds the longer path, from bytes to a PlayerData and back. The plain tests then
// look inside single vectors, field by field, and at a record built here whose shapes need lists,
// null runs and shared slots. Except for the story load in the old-schema test, values pass only
// through the reading and writing code.
class VectorTest : public ::testing::TestWithParam<std::string> {};

// The texts are compared whole, so spacing and member order are as much a part of the JSON form as
// the values.
TEST_P(VectorTest, DumpPrintsItsCanonicalJson) {
    auto graph = kami::nrbf::Reader::Read(Fixture(GetParam() + ".bin"));
    ASSERT_TRUE(graph) << graph.error;
    EXPECT_EQ(kami::save::CanonicalJson(*graph.root), Fixture(GetParam() + ".json"));
}

// The writer gets nothing but the JSON and PlayerData::Schema(), so whatever the .bin holds must
// follow from those two.
TEST_P(VectorTest, MakeFromItsJsonReproducesTheBytes) {
    kami::save::JsonValue json;
    std::string error;
    ASSERT_TRUE(kami::save::ParseJson(Fixture(GetParam() + ".json"), json, error)) << error;
    auto root = kami::save::RecordFromJson(json, PlayerData::Schema(), error);
    ASSERT_TRUE(root) << error;
    std::string bytes;
    ASSERT_TRUE(kami::nrbf::Writer::Write(root, bytes, &error)) << error;
    EXPECT_EQ(bytes, Fixture(GetParam() + ".bin"));
}

// The reader's graph goes straight to the writer, so a failure here lies in one of them and not in
// the JSON or the record code.
TEST_P(VectorTest, ReadAndWrittenAgainIsUnchanged) {
    const std::string original = Fixture(GetParam() + ".bin");
    auto graph = kami::nrbf::Reader::Read(original);
    ASSERT_TRUE(graph) << graph.error;
    std::string bytes, error;
    ASSERT_TRUE(kami::nrbf::Writer::Write(graph.root, bytes, &error)) << error;
    EXPECT_EQ(bytes, original);
}

// Only the first character of the file name becomes the test name ("c-progress" gives "c"),
// because GoogleTest takes no hyphens there. Two vectors with the same first letter would clash.
INSTANTIATE_TEST_SUITE_P(Vectors, VectorTest, ::testing::ValuesIn(savetest::kVectors),
                         [](const auto& info) { return std::string(1, info.param[0]); });

// Kept apart from VectorTest because saving a record writes the current layout: a file with an
// older set of members cannot give its own bytes back this way.
class RecordVectorTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RecordVectorTest, LoadedRecordSavesTheSameBytes) {
    const std::string original = Fixture(GetParam() + ".bin");
    std::string error;
    auto record = SaveLoadManager::Deserialize(original, &error);
    ASSERT_TRUE(record) << error;
    auto bytes = SaveLoadManager::Serialize(*record, &error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(*bytes, original);
}

// The prefix "Vectors" may be used twice, since the suite name after it differs.
INSTANTIATE_TEST_SUITE_P(Vectors, RecordVectorTest, ::testing::ValuesIn(savetest::kCurrentSchemaVectors),
                         [](const auto& info) { return std::string(1, info.param[0]); });

TEST(Interop, ProgressVectorReadsIntoTheRecord) {
    std::string error;
    auto r = SaveLoadManager::Deserialize(Fixture("c-progress.bin"), &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->chapter, (std::vector<std::int32_t>{3, 3}));
    // 1000001 is above the cap of 999999 and still arrives unchanged: loading does not cap, the
    // rule for saving consumables does.
    EXPECT_EQ(r->consumable, (std::vector<std::int32_t>{1000001, 5, 999999}));
    EXPECT_EQ(r->filmDay.ticks, 639090977665358979);
    EXPECT_EQ(r->filmDay.kind, kami::DateTime::Kind::Local);
    EXPECT_EQ(r->playTime.ticks, 901870000000);
    EXPECT_EQ(r->savedTime.ticks, 639021978000000000);
    EXPECT_EQ(r->moreAdPass, 14);
    EXPECT_EQ(r->collecatableItems, (std::vector<std::int32_t>{4, 13, 2}));
    EXPECT_EQ(r->completedSituations, (std::vector<std::int32_t>{2, 17, 8}));
    // Tests for null, not for emptiness: a list that is present with no items would fail here.
    EXPECT_FALSE(r->itemRecoveryTags);
    EXPECT_EQ(r->otherSaveFiles.size(), 3u);
    EXPECT_FALSE(r->otherSaveFiles[0]);
}

TEST(Interop, HintStringsKeepTheirText) {
    std::string error;
    auto r = SaveLoadManager::Deserialize(Fixture("d-hint-strings.bin"), &error);
    ASSERT_TRUE(r) << error;
    // Stops the test on a wrong size, as the checks below index up to entry 29.
    ASSERT_EQ(r->hintStrings.size(), 30u);
    EXPECT_EQ(r->hintStrings[0], "找到手电筒");
    // A null entry and an empty string are different values and must stay so: entry 1 is null,
    // entry 3 is "".
    EXPECT_FALSE(r->hintStrings[1]);
    EXPECT_EQ(r->hintStrings[3], "");
    EXPECT_EQ(r->hintStrings[7], "quote \" backslash \\ newline\n tab\t end");
    // Text is held as UTF-8: these four bytes are a single character that does not fit in 16 bits.
    EXPECT_EQ(r->hintStrings[10], "\xF0\x9F\x94\xA6 flashlight");
    // size() counts bytes, not characters. At 147 the length no longer fits the seven bits of a
    // one-byte prefix, so the file stores it in two bytes, 93 01.
    EXPECT_EQ(r->hintStrings[29]->size(), 147u);
}

TEST(Interop, OldSchemaLoadsWithAbsentListsThatTheStoryLoadCreates) {
    std::string error;
    auto r = SaveLoadManager::Deserialize(Fixture("i-old-schema.bin"), &error);
    ASSERT_TRUE(r) << error;
    EXPECT_FALSE(r->collecatableItems);
    EXPECT_FALSE(r->completedSituations);
    for (const auto& slot : r->otherSaveFiles) {
        ASSERT_TRUE(slot);
        EXPECT_FALSE(slot->collecatableItems);
    }
    ChapterProgress chapters;
    r->LoadData(PlayerData::DataType::DudodoruzoGame, chapters);
    // An empty optional never equals a vector, so this passes only if the list now exists and has
    // no items.
    EXPECT_EQ(r->collecatableItems, std::vector<std::int32_t>{});
    EXPECT_FALSE(r->completedSituations); // the rule creates only the item list
    // The load rule works on the record it is called on and does not go down into the slots.
    EXPECT_FALSE(r->otherSaveFiles[0]->collecatableItems);

    // Written again it has the current layout, the absent lists as nulls.
    auto bytes = SaveLoadManager::Serialize(*r, &error);
    ASSERT_TRUE(bytes) << error;
    auto graph = kami::nrbf::Reader::Read(*bytes);
    ASSERT_TRUE(graph) << graph.error;
    // The member list comes from the current schema, not from the file that was read.
    EXPECT_EQ(graph.root->layout->memberNames.size(), 45u);
    EXPECT_TRUE(graph.root->Member("completedSituations")->IsNull());
}

// What the vectors do not show: filled records in the record arrays, null runs of 256 and more,
// lists that outgrow their first capacity, and one record held by two slots.
TEST(Interop, ShapesBeyondTheVectorsRoundTrip) {
    PlayerData r;
    r.collectedItemList[2] = std::make_shared<CollectedItemChapter>();
    r.collectedItemList[2]->SetCollectedState({true, false, true});
    r.collectedItemList[4] = std::make_shared<CollectedItemChapter>(); // collectedItem stays null
    r.crucialChoiceMadeInChapter[0] = std::make_shared<ChapterChoices>();
    r.itemRecoveryTags = std::vector<std::int32_t>{7, -1};
    // Entries 0 to 298 stay null. A run of 299 is more than a one-byte count can hold, so it is
    // written with a four-byte count, 2B 01 00 00 (0x12B = 299).
    r.hintStrings.resize(300);
    r.hintStrings[299] = "last";
    // Five items are one more than a capacity of 4 and the 17 below one more than 16, so each list
    // just outgrows an array and ends at 8 and 32.
    r.collecatableItems = std::vector<std::int32_t>{1, 2, 3, 4, 5};
    r.completedSituations = std::vector<std::int32_t>(17, 9);
    // Two slots may hold one record as long as it does not lead back to itself; a slot that holds
    // its own owner is refused when saving.
    auto shared = std::make_shared<PlayerData>();
    shared->chapter = {2, 2};
    r.otherSaveFiles[0] = shared;
    r.otherSaveFiles[2] = shared;

    std::string error;
    auto bytes = SaveLoadManager::Serialize(r, &error);
    ASSERT_TRUE(bytes) << error;
    auto back = SaveLoadManager::Deserialize(*bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->collectedItemList[2]->collectedItem, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(back->collectedItemList[4]->collectedItem);
    EXPECT_FALSE(back->collectedItemList[3]);
    EXPECT_TRUE(back->crucialChoiceMadeInChapter[0]);
    EXPECT_EQ(back->itemRecoveryTags, (std::vector<std::int32_t>{7, -1}));
    EXPECT_EQ(back->hintStrings.size(), 300u);
    EXPECT_EQ(back->hintStrings[299], "last");
    EXPECT_FALSE(back->hintStrings[298]);
    EXPECT_EQ(back->collecatableItems, r.collecatableItems);
    EXPECT_EQ(back->completedSituations, r.completedSituations);
    ASSERT_TRUE(back->otherSaveFiles[0]);
    // Compares the pointers, not the contents: loading must rebuild one object for both slots. The
    // check above rules out two nulls passing as equal.
    EXPECT_EQ(back->otherSaveFiles[0], back->otherSaveFiles[2]);
    EXPECT_EQ(back->otherSaveFiles[0]->chapter, (std::vector<std::int32_t>{2, 2}));
    // Saving the loaded record again shows losses that the field checks cannot, such as a changed
    // list capacity or object numbering.
    auto again = SaveLoadManager::Serialize(*back, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, *bytes);

    // Capacities grow 4, 8, 16, 32; the list's version counts its additions.
    auto graph = kami::nrbf::Reader::Read(*bytes);
    ASSERT_TRUE(graph) << graph.error;
    // The length of _items is the capacity, including the unused entries past the list's own size.
    auto capacity = [&](const char* list) {
        return graph.root->Member(list)->object->Member("_items")->object->values.size();
    };
    EXPECT_EQ(capacity("collecatableItems"), 8u);
    EXPECT_EQ(capacity("completedSituations"), 32u);
    // 299 nulls before the last string: one run of the long form.
    EXPECT_NE(bytes->find(std::string("\x0E\x2B\x01\x00\x00", 5)), std::string::npos);
}
