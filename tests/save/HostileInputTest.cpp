// The reader on damaged and hostile streams: it must refuse them with a reason, never crash, hang,
// recurse without bound or allocate what the input cannot back.
#include "core/SaveLoadManager.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"
#include "tests/save/SaveTestSupport.h"
#include "tools/save/CanonicalJson.h"

#include <gtest/gtest.h>

using savetest::Bytes;
using savetest::Fixture;

TEST(HostileInput, EveryTruncationOfEveryVectorIsRefused) {
    for (const auto& name : savetest::kVectors) {
        const std::string full = Fixture(name + ".bin");
        // Every cut through the header and the class metadata, then a sample through the values.
        for (std::size_t n = 0; n < full.size(); n += n < 800 ? 1 : 7) {
            // The length n stays below the full size, so the view always lacks at least the last
            // byte.
            auto r = kami::nrbf::Reader::Read(std::string_view(full).substr(0, n));
            ASSERT_FALSE(r) << name << " cut to " << n << " bytes was accepted";
            ASSERT_FALSE(r.error.empty());
        }
    }
}

// One flipped bit in every eleventh byte, a different bit each time. What is still accepted must behave like
// any accepted stream: it prints, and writes a stream that reads back the same.
TEST(HostileInput, BitFlippedVectorsAreRefusedOrReadConsistently) {
    for (const auto& name : savetest::kVectors) {
        const std::string full = Fixture(name + ".bin");
        int accepted = 0;
        // A stride of 11 moves the bit index i % 8 by 3 each time (0, 3, 6, 1, 4, 7, 2, 5), so all
        // eight bit positions get their turn.
        for (std::size_t i = 0; i < full.size(); i += 11) {
            std::string bytes = full;
            bytes[i] = static_cast<char>(bytes[i] ^ (1 << (i % 8)));
            auto r = kami::nrbf::Reader::Read(bytes);
            if (!r) {
                ASSERT_FALSE(r.error.empty());
                continue;
            }
            ++accepted;
            // The round trip is compared as canonical text, not as bytes, because the writer need
            // not lay out the stream as the flipped input did.
            std::string json = kami::save::CanonicalJson(*r.root);
            std::string written, error;
            ASSERT_TRUE(kami::nrbf::Writer::Write(r.root, written, &error)) << error;
            auto again = kami::nrbf::Reader::Read(written);
            ASSERT_TRUE(again) << name << " flipped at " << i << ": " << again.error;
            ASSERT_EQ(kami::save::CanonicalJson(*again.root), json) << name << " flipped at " << i;
            // Whether the flipped stream still makes a player record is left open. The call only
            // has to return, so its result is dropped.
            std::string recordError;
            (void)SaveLoadManager::Deserialize(bytes, &recordError);
        }
        // Flips inside the values (a bool, a count) leave a readable stream.
        EXPECT_GT(accepted, 0) << name;
    }
}

namespace {

// The library takes id 2, which is why the objects in the cases below are numbered 1, 3, 4 and so
// on.
Bytes Start() {
    Bytes b;
    b.Header().Library(2);
    return b;
}

// The reason is matched as a substring of the reader's message, so rewording a message there can
// fail a case here.
struct Case {
    const char* name;
    std::string bytes;
    const char* reason; // a part of the expected message
};

std::vector<Case> HostileCases() {
    std::vector<Case> cases;
    cases.push_back({"empty", "", "ends"});
    cases.push_back({"not a stream", "PK\x03\x04 zip file", "not a binary-formatted stream"});
    // The header is written by hand because Start would supply an accepted one. Its last two
    // numbers are the version, here 2.0.
    cases.push_back({"unknown version", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0).End().str(), "version"});
    cases.push_back({"no end record", Start().ObjectClass(1, "PlayerData", {}).str(), "ends"});
    cases.push_back({"root missing", Start().End().str(), "root object 1"});
    // A reference may come before its object, as the Ref(3) cases below do, so a missing target
    // cannot be refused at the reference itself.
    cases.push_back({"reference to a missing object",
                     Start().ObjectClass(1, "PlayerData", {"a"}).Ref(7).End().str(), "object 7"});
    // Leaves out Start, so that no library is declared at all.
    cases.push_back(
        {"undefined library", Bytes().Header().ObjectClass(1, "PlayerData", {}, 9).End().str(), "library 9"});
    // The last argument of the second record is the library from Start; only the object id 1 is
    // repeated.
    cases.push_back({"duplicate id",
                     Start().ObjectClass(1, "PlayerData", {}).ObjectClass(1, "PlayerData", {}, 2).End().str(),
                     "used twice"});
    {
        // The root's slot array holds the root: PlayerData -> PlayerData[] -> PlayerData.
        Bytes b = Start().ObjectClass(1, "PlayerData", {"otherSaveFiles"}).Ref(3);
        b.U8(16).I32(3).I32(1).Ref(1).End();
        cases.push_back({"reference cycle", b.str(), "cycle"});
    }
    {
        Bytes b = Start().ObjectClass(1, "PlayerData", {"a"}).Ref(3);
        // Ids 3 to 42 are 40 arrays of one element, each pointing to the next, and the empty array
        // 43 ends the chain. Every reference resolves, so the depth alone is at fault.
        for (int id = 3; id < 43; ++id)
            b.U8(16).I32(id).I32(1).Ref(id + 1);
        b.U8(16).I32(43).I32(0).End();
        cases.push_back({"references nested 40 deep", b.str(), "deeper"});
    }
    {
        // Arrays written in place inside each other, far deeper than any stack would survive.
        Bytes b = Start().ObjectClass(1, "PlayerData", {"a"});
        // Each array's single element is the next array record, and the ids run -3, -4 and on, so
        // none repeats. The stream stops without an end record; expecting "deeper" rather than
        // "ends" shows that reading stops on the way down.
        for (int i = 0; i < 100000; ++i)
            b.U8(16).I32(-(i + 3)).I32(1);
        cases.push_back({"records nested 100000 deep in place", b.str(), "deeper"});
    }
    {
        // 30 levels each referring twice to the next: 2^30 paths through 30 objects.
        Bytes b = Start().ObjectClass(1, "PlayerData", {"a"}).Ref(3);
        // Each id from 3 to 31 doubles the number of paths, down to the eight integers of array
        // 32. The nesting itself stays within the depth limit, so only a limit on the expanded
        // total can refuse this.
        for (int id = 3; id < 32; ++id)
            b.U8(16).I32(id).I32(2).Ref(id + 1).Ref(id + 1);
        b.U8(15).I32(32).I32(8).U8(8).I32(1).I32(2).I32(3).I32(4).I32(5).I32(6).I32(7).I32(8).End();
        cases.push_back({"shared references expanding exponentially", b.str(), "expand"});
    }
    // The array claims 2147483647 four-byte integers, about 8.6 GB, with only the end record
    // behind it. The byte count does not fit in 32 bits, so the check needs wider arithmetic.
    cases.push_back(
        {"primitive array longer than the input",
         Start().ObjectClass(1, "PlayerData", {"a"}).Ref(3).U8(15).I32(3).I32(0x7FFFFFFF).U8(8).End().str(),
         "shorter remainder"});
    // The run takes five bytes and matches the array length exactly, so comparing the length with
    // the remaining input is not enough here; the number of values needs its own limit.
    cases.push_back({"null run standing for two billion elements",
                     Start()
                         .ObjectClass(1, "PlayerData", {"a"})
                         .Ref(3)
                         .U8(16)
                         .I32(3)
                         .I32(0x7FFFFFFF)
                         .U8(14)
                         .I32(0x7FFFFFFF)
                         .End()
                         .str(),
                     "more values"});
    // The array has two elements and the run claims three.
    cases.push_back(
        {"null run past its array",
         Start().ObjectClass(1, "PlayerData", {"a"}).Ref(3).U8(16).I32(3).I32(2).U8(13).U8(3).End().str(),
         "beyond the end"});
    // The length prefix carries seven bits per byte, low bits first: FF FF 7F is 127 + 127 * 128 +
    // 127 * 16384 = 2097151 bytes.
    cases.push_back(
        {"string longer than the input",
         Start().ObjectClass(1, "PlayerData", {"a"}).U8(6).I32(3).U8(0xFF).U8(0xFF).U8(0x7F).End().str(),
         "string of"});
    // The input stops right after the count, so the count has to be checked before space is
    // reserved for the names.
    cases.push_back({"member count larger than the input",
                     Start().U8(5).I32(1).Str("PlayerData").I32(1 << 30).str(), "more members"});
    // Converted to an unsigned 32-bit size, -1 would become 4294967295, so the sign has to be
    // checked first.
    cases.push_back(
        {"negative array length",
         Start().ObjectClass(1, "PlayerData", {"a"}).Ref(3).U8(15).I32(3).I32(-1).U8(8).End().str(),
         "negative"});
    // The array is complete, rank 2 with lengths 1 and 1 and its one value 0, so it is the rank
    // that gets it refused.
    cases.push_back({"multi-dimensional array",
                     Start()
                         .ObjectClass(1, "PlayerData", {"a"})
                         .Ref(3)
                         .U8(7)
                         .I32(3)
                         .U8(2)
                         .I32(2)
                         .I32(1)
                         .I32(1)
                         .U8(0)
                         .U8(8)
                         .I32(0)
                         .End()
                         .str(),
                     "single-dimension"});
    cases.push_back({"unknown record type", Start().U8(21).End().str(), "record type 21"});
    // Object 1 borrows its class description from object 5, which the stream never defines.
    cases.push_back({"metadata of a missing class", Start().U8(1).I32(1).I32(5).End().str(), "metadata"});
    return cases;
}

} // namespace

// Matching the reason as well as the refusal keeps a case from passing because the reader stumbled
// over something else.
TEST(HostileInput, CraftedStreamsAreRefusedWithAReason) {
    for (const Case& c : HostileCases()) {
        auto r = kami::nrbf::Reader::Read(c.bytes);
        EXPECT_FALSE(r) << c.name;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(HostileInput, StreamsThatAreNoPlayerRecordAreRefused) {
    struct RecordCase {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The member's declared type and the array itself agree on bool, so the mismatch shows only
    // against the integers the game keeps in chapter. The array stands in place as the member's
    // value instead of behind a reference.
    std::string boolChapter = Start()
                                  .U8(5)
                                  .I32(1)
                                  .Str("PlayerData")
                                  .I32(1)
                                  .Str("chapter")
                                  .U8(7)
                                  .U8(1)
                                  .I32(2)
                                  .U8(15)
                                  .I32(3)
                                  .I32(1)
                                  .U8(1)
                                  .U8(1)
                                  .End()
                                  .str();
    std::vector<RecordCase> cases = {
        {"another class", Start().ObjectClass(1, "Inventory", {}).End().str(),
         "expected a PlayerData record"},
        {"a chapter of bools", boolChapter, "member chapter"},
        {"a slot of another class",
         Start()
             .ObjectClass(1, "PlayerData", {"otherSaveFiles"})
             .Ref(3)
             .U8(16)
             .I32(3)
             .I32(1)
             .Ref(4)
             .ObjectClass(4, "Bag", {})
             .End()
             .str(),
         "found Bag"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(SaveLoadManager::Deserialize(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(HostileInput, ExtraMembersAndMembersInAnotherOrderAreAccepted) {
    // Members declared without types, in reverse order, with one the game does not know.
    Bytes b = Start();
    // Without declared types each value has to come as a record of its own, in the order of the
    // names: currentSaveInt, futureMember, chapter.
    b.U8(3).I32(1).Str("PlayerData").I32(3).Str("currentSaveInt").Str("futureMember").Str("chapter").I32(2);
    b.U8(8).U8(8).I32(1);          // currentSaveInt as a typed primitive
    b.U8(6).I32(4).Str("ignored"); // an unknown string member
    b.Ref(5);                      // chapter
    // Array 5 holds two integers, 2 and 5. It follows the object that refers to it, so chapter can
    // be filled only once this record has been read.
    b.U8(15).I32(5).I32(2).U8(8).I32(2).I32(5).End();
    std::string error;
    auto r = SaveLoadManager::Deserialize(b.str(), &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->currentSaveInt, 1);
    EXPECT_EQ(r->chapter, (std::vector<std::int32_t>{2, 5}));
    EXPECT_EQ(r->consumable.size(), 3u); // missing: the default
    EXPECT_FALSE(r->collecatableItems) << "absent from the stream";
}
