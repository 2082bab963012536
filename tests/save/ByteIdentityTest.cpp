// The bytes of the save file against files the original platform's serializer wrote for the same
// records: records of every shape built here, files read and written again, and files that hold
// what only a read can give a record (shared strings, lists that were changed before).
//
// The reference files are made by tests/fixtures/nrbf/shapes/generate from what this test writes
// when KAMISHIBAI_SHAPES_OUT names a directory; see that script.
#include "core/SaveLoadManager.h"
#include "platform/nrbf/GraphBuilder.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"
#include "platform/store/Files.h"
#include "tests/save/SaveTestSupport.h"
#include "tools/save/CanonicalJson.h"
#include "tools/save/JsonValue.h"
#include "tools/save/RecordFromJson.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using savetest::Fixture;

namespace {

const char* ShapesOut() {
    const char* out = std::getenv("KAMISHIBAI_SHAPES_OUT");
    return out && *out ? out : nullptr;
}

std::shared_ptr<PlayerData> Chain(int depth, const std::function<void(PlayerData&, int)>& each) {
    std::shared_ptr<PlayerData> inner;
    for (int level = depth; level >= 1; --level) {
        auto r = std::make_shared<PlayerData>();
        r->otherSaveFiles = {nullptr, inner, nullptr};
        each(*r, level);
        inner = r;
    }
    return inner;
}

struct Shape {
    const char* name;
    std::function<std::shared_ptr<PlayerData>()> make;
};

// Every shape a record can take that changes how the serializer numbers or lays out its objects.
const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"strings-empty",
         [] {
             auto r = std::make_shared<PlayerData>();
             for (auto& s : r->hintStrings)
                 s = "";
             return r;
         }},
        {"strings-repeated",
         [] {
             // Equal texts are distinct objects; every "" is one; a repeat right after itself
             // and a repeat after something else number differently.
             auto r = std::make_shared<PlayerData>();
             r->hintStrings = {"", "a",          "",           "a", std::nullopt, "",           "", "a", "b",
                               "", std::nullopt, std::nullopt, "",  "找到手电筒", "找到手电筒", ""};
             return r;
         }},
        {"strings-in-slots",
         [] {
             return Chain(3, [](PlayerData& r, int level) {
                 r.hintStrings = {"", "slot " + std::to_string(level), "", std::nullopt};
             });
         }},
        {"slots-three-deep",
         [] { return Chain(3, [](PlayerData& r, int level) {
                  r.chapter = {level, level};
              }); }},
        {"slots-deepest",
         [] {
             // As deep as the reader accepts.
             return Chain(15, [](PlayerData& r, int level) {
                 r.consumable[0] = level;
                 r.collecatableItems = std::vector<std::int32_t>(static_cast<std::size_t>(level % 6));
             });
         }},
        {"slots-mixed",
         [] {
             auto r = std::make_shared<PlayerData>();
             auto leaf = std::make_shared<PlayerData>();
             leaf->otherSaveFiles.clear();
             auto full = std::make_shared<PlayerData>();
             for (auto& slot : full->otherSaveFiles)
                 slot = std::make_shared<PlayerData>();
             r->otherSaveFiles = {leaf, nullptr, full, nullptr, nullptr};
             return r;
         }},
        {"arrays-empty-and-null",
         [] {
             auto r = std::make_shared<PlayerData>();
             r->chapter.clear();
             r->savedItemList.clear();
             r->collectedItemList.clear();
             r->crucialChoiceMadeInChapter.clear();
             r->hintStrings.clear();
             r->otherSaveFiles.clear();
             r->itemRecoveryTags = std::vector<std::int32_t>{};
             r->cpScenes.reset();
             r->collecatableItems.reset();
             r->completedSituations = std::vector<std::int32_t>{};
             return r;
         }},
        {"null-runs",
         [] {
             auto r = std::make_shared<PlayerData>();
             r->hintStrings.assign(300, std::nullopt);
             r->hintStrings[255] = "after 255";
             r->hintStrings[256] = "";
             r->collectedItemList.assign(600, nullptr);
             r->collectedItemList[256] = std::make_shared<CollectedItemChapter>();
             r->otherSaveFiles.assign(258, nullptr);
             r->otherSaveFiles[1] = std::make_shared<PlayerData>();
             return r;
         }},
        {"lists-growing",
         [] {
             return Chain(2, [](PlayerData& r, int level) {
                 std::vector<std::int32_t> items;
                 for (int i = 0; i < (level == 1 ? 17 : 4); ++i)
                     items.push_back(i * 3 + level);
                 r.collecatableItems = items;
                 items.resize(level == 1 ? 5 : 8, 7);
                 r.completedSituations = items;
             });
         }},
        {"lists-empty-everywhere",
         [] {
             auto r = std::make_shared<PlayerData>();
             for (auto& slot : r->otherSaveFiles) {
                 slot = std::make_shared<PlayerData>();
                 slot->completedSituations = std::vector<std::int32_t>{9};
             }
             return r;
         }},
        {"item-records",
         [] {
             auto r = std::make_shared<PlayerData>();
             for (std::size_t i = 0; i < r->collectedItemList.size(); i += 2) {
                 auto c = std::make_shared<CollectedItemChapter>();
                 if (i % 4 == 0) c->collectedItem = std::vector<bool>{true, false, i % 8 == 0};
                 if (i == 6) c->collectedItem = std::vector<bool>{};
                 r->collectedItemList[i] = c;
             }
             for (std::size_t i = 1; i < r->crucialChoiceMadeInChapter.size(); i += 3)
                 r->crucialChoiceMadeInChapter[i] = std::make_shared<ChapterChoices>();
             return r;
         }},
        {"values",
         [] {
             auto r = std::make_shared<PlayerData>();
             r->filmDay = kami::DateTime::FromBinary((std::uint64_t{2} << 62) | 639090977665358979ull);
             r->altarTime = kami::DateTime::FromBinary((std::uint64_t{1} << 62) | 1ull);
             r->savedTime = kami::DateTime::FromBinary(3155378975999999999ull);
             r->playTime = kami::TimeSpan{-901870000000};
             r->playerHairBad = true;
             r->hintAmount = -1;
             r->death = 2147483647;
             r->moreAdPass = -2147483647 - 1;
             r->questCollectedAmount[19] = 999999;
             r->cpScenes = std::vector<std::int32_t>{1, -2, 3};
             return r;
         }},
    };
    return shapes;
}

std::string JsonOf(const std::string& bytes) {
    auto graph = kami::nrbf::Reader::Read(bytes);
    EXPECT_TRUE(graph) << graph.error;
    return graph ? kami::save::CanonicalJson(*graph.root) : std::string();
}

class ShapeTest : public ::testing::TestWithParam<Shape> {};

} // namespace

TEST_P(ShapeTest, WritesTheBytesOfTheReferenceWriter) {
    const Shape& shape = GetParam();
    std::string error;
    auto bytes = SaveLoadManager::Serialize(*shape.make(), &error);
    ASSERT_TRUE(bytes) << error;
    const std::string base = std::string("shapes/") + shape.name;
    if (const char* out = ShapesOut()) {
        ASSERT_TRUE(
            kami::WriteFileAtomic(fs::path(out) / (std::string(shape.name) + ".json"), JsonOf(*bytes)));
        GTEST_SKIP() << "wrote the record for the reference writer";
    }
    EXPECT_EQ(JsonOf(*bytes), Fixture(base + ".json"));
    EXPECT_TRUE(*bytes == Fixture(base + ".bin")) << "the bytes differ from the reference writer's";
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest, ::testing::ValuesIn(Shapes()), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
});

namespace {

// Files that only a read can give a record: strings that are one object in several entries and
// records, and lists whose item array is longer than the growth from empty gives, with a change
// count above their length and values past their end. Each is `<name>.in.bin`, written here as a
// graph; `<name>.bin` is what the reference serializer writes after reading it (and appending the
// items listed, to the root's collecatableItems).
struct Reread {
    const char* name;
    std::vector<std::int32_t> appended;
};

const std::vector<Reread> kRereads = {
    {"shared-strings", {}},
    {"shared-strings-appended", {6}},
    {"list-internals", {}},
    {"list-internals-appended", {11}},
    {"list-internals-regrown", {1, 2, 3, 4, 5, 6}},
};

// The stream of a record with shared strings and lists as a long-running game leaves them.
std::string RereadInput(const std::string& name) {
    std::string error;
    auto record = std::make_shared<PlayerData>();
    auto slot = std::make_shared<PlayerData>();
    record->otherSaveFiles[1] = slot;
    kami::nrbf::GraphBuilder builder;
    std::shared_ptr<kami::nrbf::Object> root;
    EXPECT_TRUE(record->ToGraph(builder, root, &error)) << error;
    auto memberOf = [](kami::nrbf::Object& o, const char* m) -> kami::nrbf::Value& { return *o.Member(m); };
    kami::nrbf::Object& slotObj = *memberOf(*root, "otherSaveFiles").object->values[1].object;
    if (name.rfind("shared-strings", 0) == 0) {
        auto text = [](const char* t) {
            auto s = std::make_shared<kami::nrbf::Object>();
            s->kind = kami::nrbf::Object::Kind::String;
            s->text = t;
            return kami::nrbf::Value::Of(s);
        };
        kami::nrbf::Value torch = text("torch"), key = text("key");
        auto& mine = memberOf(*root, "hintStrings").object->values;
        mine[0] = torch;
        mine[1] = torch;
        mine[3] = key;
        mine[4] = text("torch");
        mine[5] = torch;
        auto& theirs = memberOf(slotObj, "hintStrings").object->values;
        theirs[0] = key;
        theirs[2] = torch;
    } else {
        // 5 items in an array of 6 (capacity set by hand), 9 changes, a stale value past the end.
        std::vector<std::int32_t> items{3, 1, 4, 1, 5, 9};
        kami::nrbf::Value list = builder.EnumList("GameItem+GameItemNames", items);
        auto& array = list.object->Member("_items")->object->values;
        array.resize(6);
        *list.object->Member("_size") = kami::nrbf::GraphBuilder::Int32(5);
        *list.object->Member("_version") = kami::nrbf::GraphBuilder::Int32(9);
        memberOf(*root, "collecatableItems") = list;
        // The slot's lists share one empty item array with each other's kind only.
        memberOf(slotObj, "collecatableItems") = builder.EnumList("GameItem+GameItemNames", {});
    }
    std::string bytes;
    EXPECT_TRUE(kami::nrbf::Writer::Write(root, bytes, &error)) << error;
    return bytes;
}

class RereadTest : public ::testing::TestWithParam<Reread> {};

} // namespace

TEST_P(RereadTest, LoadedChangedAndSavedAsTheReferenceDoes) {
    const Reread& c = GetParam();
    const std::string input = RereadInput(c.name);
    if (const char* out = ShapesOut()) {
        ASSERT_TRUE(kami::WriteFileAtomic(fs::path(out) / (std::string(c.name) + ".in.bin"), input));
        std::string args;
        for (std::int32_t item : c.appended)
            args += " " + std::to_string(item);
        ASSERT_TRUE(kami::WriteFileAtomic(fs::path(out) / (std::string(c.name) + ".args"), args));
        GTEST_SKIP() << "wrote the input for the reference serializer";
    }
    const std::string base = std::string("shapes/") + c.name;
    ASSERT_EQ(input, Fixture(base + ".in.bin")) << "the input written here is not the committed one";
    std::string error;
    auto record = SaveLoadManager::Deserialize(input, &error);
    ASSERT_TRUE(record) << error;
    for (std::int32_t item : c.appended)
        record->collecatableItems->push_back(item);
    auto bytes = SaveLoadManager::Serialize(*record, &error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(JsonOf(*bytes), JsonOf(Fixture(base + ".bin")));
    EXPECT_TRUE(*bytes == Fixture(base + ".bin")) << "the bytes differ from the reference serializer's";
}

INSTANTIATE_TEST_SUITE_P(Rereads, RereadTest, ::testing::ValuesIn(kRereads), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
});

TEST(ByteIdentity, ChangedSharedStringBecomesItsOwnObject) {
    std::string error;
    auto record = SaveLoadManager::Deserialize(RereadInput("shared-strings"), &error);
    ASSERT_TRUE(record) << error;
    record->hintStrings[1] = "lamp";
    auto bytes = SaveLoadManager::Serialize(*record, &error);
    ASSERT_TRUE(bytes) << error;
    auto graph = kami::nrbf::Reader::Read(*bytes);
    ASSERT_TRUE(graph) << graph.error;
    const auto& hints = graph.root->Member("hintStrings")->object->values;
    EXPECT_EQ(hints[1].object->text, "lamp");
    EXPECT_NE(hints[0].object, hints[1].object);
    EXPECT_EQ(hints[0].object, hints[5].object) << "the entries left alone are still one object";
    EXPECT_NE(hints[0].object, hints[4].object) << "an equal text that was its own object stays so";
}

// Every file under the fixtures, read and written again, gives its bytes back: as a graph, and as
// the game's record when it is one of the current members.
TEST(ByteIdentity, EveryFixtureWrittenAfterReadingIsUnchanged) {
    int records = 0;
    for (const auto& entry : fs::recursive_directory_iterator(savetest::FixturePath(""))) {
        if (entry.path().extension() != ".bin") continue;
        SCOPED_TRACE(entry.path().string());
        const std::string original = kami::ReadFile(entry.path()).value_or("");
        auto graph = kami::nrbf::Reader::Read(original);
        ASSERT_TRUE(graph) << graph.error;
        std::string bytes, error;
        ASSERT_TRUE(kami::nrbf::Writer::Write(graph.root, bytes, &error)) << error;
        EXPECT_TRUE(bytes == original) << "the graph writes other bytes";

        std::vector<std::string> members;
        for (const auto& m : PlayerData::Schema().front().members)
            members.push_back(m.name);
        if (graph.root->layout->memberNames != members) continue;
        ++records;
        auto record = SaveLoadManager::Deserialize(original, &error);
        ASSERT_TRUE(record) << error;
        auto saved = SaveLoadManager::Serialize(*record, &error);
        ASSERT_TRUE(saved) << error;
        EXPECT_TRUE(*saved == original) << "the record saves other bytes";
    }
    EXPECT_GE(records, static_cast<int>(Shapes().size() + kRereads.size()));
}

// Random records varying every member (tests/fixtures/nrbf/random/generate), each with the file the
// reference writer made of it: written from its JSON as the save tool does, printed back, and read
// and saved again as the game does, every one gives the reference's bytes. KAMISHIBAI_RECORDS_DIR
// names another batch made by the same script.
TEST(ByteIdentity, RandomRecordsGiveTheReferenceWritersBytes) {
    const char* other = std::getenv("KAMISHIBAI_RECORDS_DIR");
    const fs::path dir = other && *other ? fs::path(other) : savetest::FixturePath("random");
    std::set<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".bin") names.insert(entry.path());
    ASSERT_FALSE(names.empty()) << "no records in " << dir;
    int made = 0, printed = 0, resaved = 0;
    for (const fs::path& bin : names) {
        SCOPED_TRACE(bin.string());
        const std::string reference = kami::ReadFile(bin).value_or("");
        fs::path jsonPath = bin;
        jsonPath.replace_extension(".json");
        const std::string json = kami::ReadFile(jsonPath).value_or("");

        kami::save::JsonValue value;
        std::string error, bytes;
        ASSERT_TRUE(kami::save::ParseJson(json, value, error)) << error;
        auto root = kami::save::RecordFromJson(value, PlayerData::Schema(), error);
        ASSERT_TRUE(root) << error;
        ASSERT_TRUE(kami::nrbf::Writer::Write(root, bytes, &error)) << error;
        EXPECT_TRUE(bytes == reference) << "made from the JSON, the bytes differ from the reference writer's";
        made += bytes == reference;

        const std::string dumped = JsonOf(reference);
        EXPECT_EQ(dumped, json);
        printed += dumped == json;

        auto record = SaveLoadManager::Deserialize(reference, &error);
        EXPECT_TRUE(record) << error;
        auto saved = record ? SaveLoadManager::Serialize(*record, &error) : std::nullopt;
        EXPECT_TRUE(!record || saved) << error;
        EXPECT_TRUE(!saved || *saved == reference)
            << "read and saved again, the bytes differ from the reference's";
        resaved += saved && *saved == reference;
    }
    const auto of = [&](int n) { return std::to_string(n) + " of " + std::to_string(names.size()); };
    RecordProperty("made_identical", of(made));
    RecordProperty("printed_equal", of(printed));
    RecordProperty("resaved_identical", of(resaved));
    std::printf("identical bytes: %s made from JSON, %s read and saved again; %s printed equal\n",
                of(made).c_str(), of(resaved).c_str(), of(printed).c_str());
}
