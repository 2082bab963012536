/*
 * Turns a PlayerData record into an object graph and back, and applies the small per-type rules
 * for saving and loading progress. VisitMembers pairs each member's name and shape with its field;
 * Schema, Writing and Reading all walk it. Reading notes in a ReadOrigin whatever the fields alone
 * cannot hold, such as short arrays, shared strings and list internals, and Writing consults those
 * notes so that unchanged data goes out as it came in. Both sides keep a map of finished records,
 * so a record referenced twice stays a single one.
 */
#include "core/PlayerData.h"

#include "core/SaveLoadManager.h"
#include "platform/nrbf/GraphBuilder.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/ValueAccess.h"

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>

namespace nrbf = kami::nrbf;
using nrbf::MemberKind;

namespace {

// Upper limit that SaveData puts on the first three consumables.
constexpr std::int32_t kConsumableMax = 999999;
// Slots of slots of ... : the game itself nests one level; other writers may nest as deep as the
// reader accepts (each level is a record and its slot array; the deepest record's lists hold their
// item array and its boxed values), and whatever is read can be written back.
constexpr int kMaxRecordNesting = static_cast<int>((nrbf::ReadLimits{}.maxDepth - 2) / 2);

// Enum types nested in a class, spelled Outer+Inner; they become the element type names of the two
// enum lists.
const char* kGameItemNames = "GameItem+GameItemNames";
const char* kSituationNames = "SituationScript+SituationNames";

// Every member of the file's record with its shape, in declaration order. The one list that the
// schema, the writing and the reading of the record all follow.
template <class Record, class F> void VisitMembers(Record& r, F&& f) {
    // Order matters for writing: Writing::Record fills the new object's values by counting these
    // calls, and Schema collects its members from the same calls, so the two stay in step. Reading
    // looks members up by name instead and does not depend on the order.
    f(nrbf::MemberSpec{"chapter", MemberKind::Int32Array, {}}, r.chapter);
    f(nrbf::MemberSpec{"consumable", MemberKind::Int32Array, {}}, r.consumable);
    f(nrbf::MemberSpec{"savedItemList", MemberKind::BoolArray, {}}, r.savedItemList);
    f(nrbf::MemberSpec{"missingItemList", MemberKind::BoolArray, {}}, r.missingItemList);
    f(nrbf::MemberSpec{"newStoryItemUnlocked", MemberKind::BoolArray, {}}, r.newStoryItemUnlocked);
    f(nrbf::MemberSpec{"collectedItemList", MemberKind::RecordArray, "CollectedItemChapter"},
      r.collectedItemList);
    f(nrbf::MemberSpec{"unlockedQuest", MemberKind::BoolArray, {}}, r.unlockedQuest);
    f(nrbf::MemberSpec{"newQuestsUnlocked", MemberKind::BoolArray, {}}, r.newQuestsUnlocked);
    f(nrbf::MemberSpec{"completedQuests", MemberKind::BoolArray, {}}, r.completedQuests);
    f(nrbf::MemberSpec{"questCollectedAmount", MemberKind::Int32Array, {}}, r.questCollectedAmount);
    f(nrbf::MemberSpec{"upgrades", MemberKind::BoolArray, {}}, r.upgrades);
    f(nrbf::MemberSpec{"newItemUnlocked", MemberKind::BoolArray, {}}, r.newItemUnlocked);
    f(nrbf::MemberSpec{"endings", MemberKind::BoolArray, {}}, r.endings);
    f(nrbf::MemberSpec{"newCharacters", MemberKind::BoolArray, {}}, r.newCharacters);
    f(nrbf::MemberSpec{"collectedCharacterIcons", MemberKind::BoolArray, {}}, r.collectedCharacterIcons);
    f(nrbf::MemberSpec{"characterKeyItems", MemberKind::BoolArray, {}}, r.characterKeyItems);
    f(nrbf::MemberSpec{"setCharacterIcons", MemberKind::BoolArray, {}}, r.setCharacterIcons);
    f(nrbf::MemberSpec{"otherRealmUnlock", MemberKind::BoolArray, {}}, r.otherRealmUnlock);
    f(nrbf::MemberSpec{"crucialChoiceMadeInChapter", MemberKind::RecordArray, "ChapterChoices"},
      r.crucialChoiceMadeInChapter);
    f(nrbf::MemberSpec{"playerHairBad", MemberKind::Bool, {}}, r.playerHairBad);
    f(nrbf::MemberSpec{"influenceStats", MemberKind::Int32Array, {}}, r.influenceStats);
    f(nrbf::MemberSpec{"filmDay", MemberKind::DateTime, {}}, r.filmDay);
    f(nrbf::MemberSpec{"altarTime", MemberKind::DateTime, {}}, r.altarTime);
    f(nrbf::MemberSpec{"hintAmount", MemberKind::Int32, {}}, r.hintAmount);
    f(nrbf::MemberSpec{"hintStrings", MemberKind::StringArray, {}}, r.hintStrings);
    f(nrbf::MemberSpec{"playTime", MemberKind::TimeSpan, {}}, r.playTime);
    f(nrbf::MemberSpec{"unlockedBG", MemberKind::Int32, {}}, r.unlockedBG);
    f(nrbf::MemberSpec{"itemRecoveryTags", MemberKind::Int32Array, {}}, r.itemRecoveryTags);
    f(nrbf::MemberSpec{"cpScenes", MemberKind::Int32Array, {}}, r.cpScenes);
    f(nrbf::MemberSpec{"tempCoin", MemberKind::Int32, {}}, r.tempCoin);
    f(nrbf::MemberSpec{"tempDiamond", MemberKind::Int32, {}}, r.tempDiamond);
    f(nrbf::MemberSpec{"tempFilm", MemberKind::Int32, {}}, r.tempFilm);
    f(nrbf::MemberSpec{"tempInfDir", MemberKind::Int32, {}}, r.tempInfDir);
    f(nrbf::MemberSpec{"tempBadInfLevel", MemberKind::Int32, {}}, r.tempBadInfLevel);
    f(nrbf::MemberSpec{"tempBadInfExp", MemberKind::Int32, {}}, r.tempBadInfExp);
    f(nrbf::MemberSpec{"tempGoodInfLevel", MemberKind::Int32, {}}, r.tempGoodInfLevel);
    f(nrbf::MemberSpec{"tempGoodInfExp", MemberKind::Int32, {}}, r.tempGoodInfExp);
    f(nrbf::MemberSpec{"death", MemberKind::Int32, {}}, r.death);
    f(nrbf::MemberSpec{"savedTime", MemberKind::DateTime, {}}, r.savedTime);
    f(nrbf::MemberSpec{"otherSaveFiles", MemberKind::RecordArray, "PlayerData"}, r.otherSaveFiles);
    f(nrbf::MemberSpec{"currentSaveInt", MemberKind::Int32, {}}, r.currentSaveInt);
    f(nrbf::MemberSpec{"adPass", MemberKind::Int32, {}}, r.adPass);
    f(nrbf::MemberSpec{"moreAdPass", MemberKind::Int32, {}}, r.moreAdPass);
    f(nrbf::MemberSpec{"collecatableItems", MemberKind::EnumList, kGameItemNames}, r.collecatableItems);
    f(nrbf::MemberSpec{"completedSituations", MemberKind::EnumList, kSituationNames}, r.completedSituations);
}

// The single member of CollectedItemChapter, shared by the schema, the writing and the reading of
// that record.
const nrbf::MemberSpec kCollectedItem{"collectedItem", MemberKind::BoolArray, {}};

} // namespace

// Facts about the file that a record was read from. It is attached as a pointer to const and only
// when there is something to note, so a record built in memory, or one that needed no notes, has
// none.
struct PlayerData::ReadOrigin {
    // Per entry of hintStrings: the string object it was in the file (shared by entries that were
    // one object), or null.
    std::vector<std::shared_ptr<const nrbf::Object>> hintStrings;
    // The values serve as the baseline: comparing them with the present list tells whether it was
    // only appended to.
    struct List {
        std::shared_ptr<const nrbf::Object> object; // the list record as read
        std::vector<std::int32_t> values;           // its items then
    };
    // Empty when the file held null or lacked the member; the list is then written from scratch.
    std::optional<List> collecatableItems, completedSituations;
    // Arrays the file held shorter than the record's lengths (nullopt: null), which the read
    // padded.
    std::map<std::string, std::optional<std::size_t>, std::less<>> shortArrays;
    // The slot index the file held when the read brought it into 0..2, and what it became.
    std::optional<std::pair<std::int32_t, std::int32_t>> saveIntRead;

    // Any name but the first falls to completedSituations, so it is meant for the two EnumList
    // members only.
    [[nodiscard]] const std::optional<List>& ListNamed(const std::string& name) const {
        return name == "collecatableItems" ? collecatableItems : completedSituations;
    }
};

namespace {

using ReadOrigin = PlayerData::ReadOrigin;

// A list as the original platform has it after the items beyond those read were appended one at a
// time: the item array keeps its length (and the values past the end) while it has room, and is
// reallocated to twice its length (4 from empty) when it has not; each addition counts a change.
// Nothing when the list was changed otherwise, or its item array is not the plain shape written.
std::shared_ptr<nrbf::Object> ListAfterAppends(const ReadOrigin::List& origin,
                                               const std::vector<std::int32_t>& now,
                                               const nrbf::Object& fresh) {
    const nrbf::Object& list = *origin.object;
    // The items read must still be an untouched prefix: 5, 7 grown to 5, 7, 9 passes, while 5, 9
    // or a lone 5 does not, and the caller then keeps the freshly built list.
    if (now.size() < origin.values.size() ||
        !std::equal(origin.values.begin(), origin.values.end(), now.begin()))
        return nullptr;
    const nrbf::Value* items = list.Member("_items");
    const nrbf::Value* version = list.Member("_version");
    std::int32_t changes = 0;
    if (!items || !version || !nrbf::AsInt32(*version, changes) || items->kind != nrbf::Value::Kind::Object ||
        !items->object || items->object->kind != nrbf::Object::Kind::BinaryArray)
        return nullptr;
    const std::size_t added = now.size() - origin.values.size();
    // Nothing was added, so the very object that was read goes back into the graph, with its spare
    // capacity and change count.
    if (added == 0) return std::const_pointer_cast<nrbf::Object>(origin.object);
    const nrbf::Object& array = *items->object;
    auto isBox = [](const nrbf::Value& v) {
        return v.kind == nrbf::Value::Kind::Object && v.object &&
               v.object->kind == nrbf::Object::Kind::Class && v.object->inlineValue &&
               v.object->values.size() == 1;
    };
    // Each slot, spare ones included, must be an inline class value with exactly one member;
    // another shape could not be rebuilt below.
    if (!std::all_of(array.values.begin(), array.values.end(), isBox)) return nullptr;
    // New boxes take the class of the read ones, or of the list the builder made.
    const nrbf::Value* freshItems = fresh.Member("_items");
    // Only the layout of the sample is used, to give new boxes the right class. With neither a
    // read nor a fresh box to take it from, the function gives up and the fresh list stands.
    const nrbf::Object* sample = !array.values.empty() ? array.values.front().object.get()
                                 : freshItems && freshItems->object && !freshItems->object->values.empty()
                                     ? freshItems->object->values.front().object.get()
                                     : nullptr;
    if (!sample) return nullptr;
    // With 4 slots, all in use, a fifth item gives 8 slots; nine items would give 16. An empty
    // array starts at 4. A third item in 4 slots changes nothing here, and `grows` stays false.
    std::size_t capacity = array.values.size();
    const bool grows = now.size() > capacity;
    while (capacity < now.size())
        capacity = capacity == 0 ? 4 : capacity * 2;
    auto newArray = std::make_shared<nrbf::Object>(array);
    newArray->inlineValue = false;
    newArray->values.clear();
    for (std::size_t i = 0; i < capacity; ++i) {
        // Without growth, slots past the last item keep the values they had in the file. After
        // growth they are filled with 0 by the code below.
        if (!grows && i >= now.size()) {
            newArray->values.push_back(array.values[i]);
            continue;
        }
        // Items are boxed anew, the unchanged ones too, so the boxes of the read graph are never
        // altered.
        auto box = std::make_shared<nrbf::Object>();
        box->kind = nrbf::Object::Kind::Class;
        box->inlineValue = true;
        box->layout = sample->layout;
        box->values.push_back(nrbf::GraphBuilder::Int32(i < now.size() ? now[i] : 0));
        newArray->values.push_back(nrbf::Value::Of(std::move(box)));
    }
    // Changes go into a copy, because the read list is still held by the ReadOrigin. The count in
    // _version rises by one for each added item: 3 read and 2 appended gives 5. The sum is done
    // unsigned, so it wraps at the top instead of overflowing.
    auto copy = std::make_shared<nrbf::Object>(list);
    *copy->Member("_items") = nrbf::Value::Of(std::move(newArray));
    *copy->Member("_size") = nrbf::GraphBuilder::Int32(static_cast<std::int32_t>(now.size()));
    *copy->Member("_version") =
        nrbf::GraphBuilder::Int32(static_cast<std::int32_t>(static_cast<std::uint32_t>(changes) + added));
    return copy;
}

// Recognises vectors of shared records. The last branch of Writing::Record asserts it, so a new
// member type without a branch of its own fails to compile.
template <class T> struct IsRecordVector : std::false_type {};
template <class T> struct IsRecordVector<std::vector<std::shared_ptr<T>>> : std::true_type {
    using Element = T;
};

// An optional vector does not match, so Written passes such members through unchanged; their null
// is kept by the optional itself.
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};

// What a member is written as: a padded array goes back to the length the file had while its
// padding is untouched, so that reading and saving a record changes no byte. `null` when the
// file held null there.
template <class T>
const T& Written(const PlayerData& r, const std::string& name, const T& whole, T& buffer, bool& null) {
    if constexpr (IsVector<T>::value) {
        // No notes means that nothing was padded, so the whole array is written.
        if (!r.origin) return whole;
        auto it = r.origin->shortArrays.find(name);
        if (it == r.origin->shortArrays.end()) return whole;
        // Say the file held 3 entries and the read padded them to 10. While entries 3 to 9 still
        // have their default value, only the first 3 are written; as soon as one of them is set,
        // all 10 are. The minimum covers an array that has since become shorter than it was in the
        // file.
        const std::size_t length = std::min(it->second.value_or(0), whole.size());
        for (std::size_t i = length; i < whole.size(); ++i)
            if (whole[i] != typename T::value_type{}) return whole;
        // For an array that was null in the file the length is 0, so this is reached only while
        // every entry is still default. The caller then writes null and ignores the empty buffer.
        null = !it->second;
        buffer.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        return buffer;
    } else {
        (void)r, (void)name, (void)buffer, (void)null;
        return whole;
    }
}

// State of one ToGraph call, shared by all nested records. `done` maps a record's address to its
// finished object; the addresses stay valid because the records being written own their slots.
struct Writing {
    nrbf::GraphBuilder& builder;
    std::map<const void*, std::shared_ptr<nrbf::Object>> done;
    // The string written for each string object of a read file, so that entries that were one
    // object stay one, across records too.
    // (An entry changed since the read has another text and so becomes a string of its own.)
    std::map<std::pair<const nrbf::Object*, std::string>, std::shared_ptr<nrbf::Object>> strings;

    void ShareStrings(nrbf::Object& array, const std::vector<std::shared_ptr<const nrbf::Object>>& read) {
        for (std::size_t i = 0; i < array.values.size() && i < read.size(); ++i) {
            nrbf::Value& v = array.values[i];
            // Matching goes by index. An entry that had no string object in the file, or is null
            // now, stays as the builder made it.
            if (!read[i] || v.IsNull()) continue;
            // The first entry with a given source object and text supplies the string, and later
            // ones are pointed at it. If entries 2 and 5 were one object and both still hold the
            // same text, they leave as one object again.
            auto [it, inserted] = strings.try_emplace({read[i].get(), v.object->text}, v.object);
            if (!inserted) v.object = it->second;
        }
    }
    // The records on the path from the root to the one being written. `done` cannot reveal a
    // cycle, since a record enters it only after it is complete.
    std::set<const PlayerData*> open;
    std::string error;

    std::shared_ptr<nrbf::Object> Record(const PlayerData& r, int depth);
    std::shared_ptr<nrbf::Object> Record(const CollectedItemChapter& c, int) {
        auto obj = builder.NewRecord("CollectedItemChapter", std::span(&kCollectedItem, 1));
        if (c.collectedItem) obj->values[0] = nrbf::GraphBuilder::BoolArray(*c.collectedItem);
        return obj;
    }
    std::shared_ptr<nrbf::Object> Record(const ChapterChoices&, int) {
        return builder.NewRecord("ChapterChoices", {});
    }

    // Builds the array for a list of records, keeping null entries as null. Nested records go one
    // level deeper, which is what the nesting limit counts.
    template <class T>
    nrbf::Value Records(const std::string& elementClass, const std::vector<std::shared_ptr<T>>& items,
                        int depth) {
        std::vector<nrbf::Value> elements;
        elements.reserve(items.size());
        for (const auto& item : items) {
            if (!item) {
                elements.push_back(nrbf::Value::Null());
                continue;
            }
            // The same record held twice is written once and referenced, as the original does.
            auto it = done.find(item.get());
            if (it != done.end()) {
                elements.push_back(nrbf::Value::Of(it->second));
                continue;
            }
            auto obj = Record(*item, depth + 1);
            // The null returned here is no valid result: `error` is set by then, and the enclosing
            // Record returns nullptr because of it.
            if (!obj) return nrbf::Value::Null();
            done.emplace(item.get(), obj);
            elements.push_back(nrbf::Value::Of(std::move(obj)));
        }
        return builder.RecordArray(elementClass, std::move(elements));
    }
};

// Returns nullptr with `error` set when the nesting is too deep or a record contains itself,
// directly or through others. The depth is checked before the record is entered in `open`, so that
// exit leaves no entry behind.
std::shared_ptr<nrbf::Object> Writing::Record(const PlayerData& r, int depth) {
    if (depth > kMaxRecordNesting) {
        error = "save slots nest deeper than " + std::to_string(kMaxRecordNesting) + " records";
        return nullptr;
    }
    if (!open.insert(&r).second) {
        error = "a save slot holds a record that holds it";
        return nullptr;
    }
    const auto& schema = PlayerData::Schema().front();
    auto obj = builder.NewRecord(schema.name, schema.members);
    std::size_t i = 0;
    VisitMembers(r, [&](const nrbf::MemberSpec& spec, const auto& whole) {
        using T = std::decay_t<decltype(whole)>;
        // The index advances before any early return, so each member keeps its own place in the
        // object even when it is written as null.
        nrbf::Value& slot = obj->values[i++];
        if (!error.empty()) return;
        // `field` below may refer to this buffer, so the buffer has to live until the slot is
        // filled.
        T buffer{};
        bool null = false;
        const T& field = Written(r, spec.name, whole, buffer, null);
        if (null) {
            slot = nrbf::Value::Null();
            return;
        }
        if constexpr (std::is_same_v<T, bool>) {
            slot = nrbf::GraphBuilder::Bool(field);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            slot = nrbf::GraphBuilder::Int32(field);
            // Comparing addresses singles out currentSaveInt among the members of the same type.
            // If the file held 7 and the read made it 2, then 7 is written back as long as the
            // field is still 2; once it is set to 1, 1 is written.
            if (&whole == &r.currentSaveInt && r.origin && r.origin->saveIntRead &&
                r.origin->saveIntRead->second == field)
                slot = nrbf::GraphBuilder::Int32(r.origin->saveIntRead->first);
        } else if constexpr (std::is_same_v<T, kami::DateTime>) {
            slot = nrbf::GraphBuilder::Date(field);
        } else if constexpr (std::is_same_v<T, kami::TimeSpan>) {
            slot = nrbf::GraphBuilder::Span(field);
        } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
            slot = nrbf::GraphBuilder::BoolArray(field);
        } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
            slot = nrbf::GraphBuilder::Int32Array(field);
        } else if constexpr (std::is_same_v<T, std::optional<std::vector<std::int32_t>>>) {
            if (!field) {
                slot = nrbf::Value::Null();
            } else if (spec.kind == MemberKind::EnumList) {
                // The fresh list is built in every case: it is the result when the read one cannot
                // be kept, and its layout is what the read one is compared with.
                slot = builder.EnumList(spec.typeName, *field);
                if (r.origin) {
                    const auto& read = r.origin->ListNamed(spec.name);
                    // Only a list of the same class and member types as this build writes is kept.
                    if (read && read->object->layout && slot.object->layout &&
                        read->object->layout->name == slot.object->layout->name &&
                        read->object->layout->memberNames == slot.object->layout->memberNames &&
                        read->object->layout->memberTypes == slot.object->layout->memberTypes) {
                        if (auto kept = ListAfterAppends(*read, *field, *slot.object))
                            slot = nrbf::Value::Of(std::move(kept));
                    }
                }
            } else {
                slot = nrbf::GraphBuilder::Int32Array(*field);
            }
        } else if constexpr (std::is_same_v<T, std::vector<std::optional<std::string>>>) {
            slot = nrbf::GraphBuilder::StringArray(field);
            if (r.origin) ShareStrings(*slot.object, r.origin->hintStrings);
        } else {
            static_assert(IsRecordVector<T>::value);
            slot = Records(spec.typeName, field, depth);
        }
    });
    // The record is complete, so meeting it again in another slot is sharing and no longer a
    // cycle.
    open.erase(&r);
    if (!error.empty()) return nullptr;
    return obj;
}

// State of one FromGraph call. `done` maps objects of the file to the records made from them, so
// two references to one object give one shared record, which Writing then recognises by its
// address.
struct Reading {
    std::map<const nrbf::Object*, std::shared_ptr<void>> done;
    std::string error;

    // Keeps the first message. When a nested record fails, the members around it fail too, and
    // their more general messages must not replace the precise one.
    bool Fail(const std::string& what) {
        if (error.empty()) error = what;
        return false;
    }

    // Reads the object's layout without a check, so the object must be a class record.
    bool Expect(const nrbf::Object& obj, const char* className) {
        if (obj.layout->name == className) return true;
        return Fail(std::string("expected a ") + className + " record, found " + obj.layout->name);
    }

    // The unnamed pointer only selects the overload for the wanted record type; callers pass null.
    std::shared_ptr<PlayerData> Record(const nrbf::Object& obj, PlayerData*);
    std::shared_ptr<CollectedItemChapter> Record(const nrbf::Object& obj, CollectedItemChapter*) {
        if (!Expect(obj, "CollectedItemChapter")) return nullptr;
        auto c = std::make_shared<CollectedItemChapter>();
        // A missing member is accepted and leaves the field as constructed; a member of the wrong
        // shape fails the whole read.
        if (const nrbf::Value* v = obj.Member(kCollectedItem.name)) {
            if (!nrbf::AsBoolArray(*v, c->collectedItem)) {
                Fail("member collectedItem of CollectedItemChapter is a " + nrbf::DescribeValue(*v));
                return nullptr;
            }
        }
        return c;
    }
    std::shared_ptr<ChapterChoices> Record(const nrbf::Object& obj, ChapterChoices*) {
        if (!Expect(obj, "ChapterChoices")) return nullptr;
        return std::make_shared<ChapterChoices>();
    }

    // Returns false when the value is no array of records or when an element cannot be read. A
    // null array counts as success with an empty list, and the caller's PadTo notes the null. Null
    // elements stay as empty pointers.
    template <class T> bool Records(const nrbf::Value& v, std::vector<std::shared_ptr<T>>& out) {
        std::optional<std::vector<std::shared_ptr<nrbf::Object>>> objs;
        if (!nrbf::AsRecordArray(v, objs)) return false;
        out.clear();
        if (!objs) return true;
        out.reserve(objs->size());
        for (const auto& o : *objs) {
            if (!o) {
                out.emplace_back();
                continue;
            }
            auto it = done.find(o.get());
            if (it != done.end()) {
                out.push_back(std::static_pointer_cast<T>(it->second));
                continue;
            }
            auto item = Record(*o, static_cast<T*>(nullptr));
            if (!item) return false;
            done.emplace(o.get(), item);
            out.push_back(std::move(item));
        }
        return true;
    }
};

template <class T>
void PadTo(std::vector<T>& v, std::size_t length, bool wasNull, const std::string& name, ReadOrigin& origin) {
    // An array at least as long as the record's needs no note, and a longer one keeps its extra
    // entries. Null is always noted, even for a length of 0, because it has to be written back as
    // null.
    if (v.size() >= length && !wasNull) return;
    // The size must be noted before the resize. An array of 2 where the record has 5 is noted as 2
    // and grows to 5 with default entries.
    origin.shortArrays.emplace(name, wasNull ? std::nullopt : std::optional<std::size_t>(v.size()));
    v.resize(std::max(v.size(), length));
}

// Starts from a default PlayerData, so most members the stream lacks keep their default value and
// arrays know their proper length. Members of the stream that VisitMembers does not name are never
// looked at. Returns nullptr with `error` set on the first mismatch.
std::shared_ptr<PlayerData> Reading::Record(const nrbf::Object& obj, PlayerData*) {
    if (!Expect(obj, "PlayerData")) return nullptr;
    auto r = std::make_shared<PlayerData>();
    ReadOrigin origin;
    VisitMembers(*r, [&](const nrbf::MemberSpec& spec, auto& field) {
        // After a failure the remaining visits do nothing, since VisitMembers itself cannot be
        // stopped halfway.
        if (!error.empty()) return;
        using T = std::decay_t<decltype(field)>;
        const nrbf::Value* v = obj.Member(spec.name);
        if (!v) {
            // The record is filled from the stream, not constructed: a list the stream lacks is
            // absent, as the original platform reads it (the story's load rule creates it).
            if constexpr (std::is_same_v<T, std::optional<std::vector<std::int32_t>>>) {
                if (spec.kind == MemberKind::EnumList) field.reset();
            }
            return;
        }
        bool ok = true;
        if constexpr (std::is_same_v<T, bool>) {
            ok = nrbf::AsBool(*v, field);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            ok = nrbf::AsInt32(*v, field);
        } else if constexpr (std::is_same_v<T, kami::DateTime>) {
            ok = nrbf::AsDateTime(*v, field);
        } else if constexpr (std::is_same_v<T, kami::TimeSpan>) {
            ok = nrbf::AsTimeSpan(*v, field);
        } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
            std::optional<std::vector<bool>> a;
            // The length comes from the default record and must be taken before the field is
            // overwritten; the same holds for the other array branches.
            std::size_t length = field.size();
            ok = nrbf::AsBoolArray(*v, a);
            field = a.value_or(std::vector<bool>{});
            PadTo(field, length, v->IsNull(), spec.name, origin);
        } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
            std::optional<std::vector<std::int32_t>> a;
            std::size_t length = field.size();
            ok = nrbf::AsInt32Array(*v, a);
            field = a.value_or(std::vector<std::int32_t>{});
            PadTo(field, length, v->IsNull(), spec.name, origin);
        } else if constexpr (std::is_same_v<T, std::optional<std::vector<std::int32_t>>>) {
            // Enum lists and nullable integer arrays share one C++ type, so the kind in the spec
            // decides how the value is read.
            ok = spec.kind == MemberKind::EnumList ? nrbf::AsEnumList(*v, field)
                                                   : nrbf::AsInt32Array(*v, field);
            if (ok && field && spec.kind == MemberKind::EnumList) {
                // The object and a copy of its items are kept for ListAfterAppends; a null list
                // leaves no note.
                auto& list =
                    spec.name == "collecatableItems" ? origin.collecatableItems : origin.completedSituations;
                list = ReadOrigin::List{v->object, *field};
            }
        } else if constexpr (std::is_same_v<T, std::vector<std::optional<std::string>>>) {
            std::optional<std::vector<std::optional<std::string>>> a;
            std::size_t length = field.size();
            ok = nrbf::AsStringArray(*v, a);
            field = a.value_or(std::vector<std::optional<std::string>>{});
            PadTo(field, length, v->IsNull(), spec.name, origin);
            if (ok && a) {
                for (std::size_t i = 0; i < v->object->values.size(); ++i) {
                    const nrbf::Value& e = v->object->values[i];
                    if (e.kind != nrbf::Value::Kind::Object || !e.object) continue;
                    // Sized only once a string object turns up, so an array of nulls leaves
                    // hintStrings empty and does not by itself cause notes to be attached.
                    origin.hintStrings.resize(v->object->values.size());
                    origin.hintStrings[i] = e.object;
                }
            }
        } else {
            std::size_t length = field.size();
            ok = Records(*v, field);
            // Missing entries are padded with empty pointers, which Records writes as null.
            PadTo(field, length, v->IsNull(), spec.name, origin);
        }
        if (!ok) Fail("member " + spec.name + " of PlayerData is a " + nrbf::DescribeValue(*v));
    });
    if (!error.empty()) return nullptr;
    // The slot in use indexes otherSaveFiles; the file's value is written back while it is kept.
    if (std::int32_t kept = std::clamp(r->currentSaveInt, 0, 2); kept != r->currentSaveInt) {
        origin.saveIntRead = std::pair{r->currentSaveInt, kept};
        r->currentSaveInt = kept;
    }
    if (!origin.hintStrings.empty() || origin.collecatableItems || origin.completedSituations ||
        !origin.shortArrays.empty() || origin.saveIntRead)
        r->origin = std::make_shared<const ReadOrigin>(std::move(origin));
    return r;
}

} // namespace

// Adjusts the record's own fields for the given type before a save; types without a case change
// nothing.
void PlayerData::SaveData(DataType type, const ChapterProgress& chapters) {
    switch (type) {
    case DataType::Consumables:
        // A count of 1200000 becomes 999999. The size check allows for a list with fewer than
        // three entries.
        for (std::size_t i = 0; i < consumable.size() && i < 3; ++i)
            consumable[i] = std::min(consumable[i], kConsumableMax);
        break;
    case DataType::All:
        SaveLoadManager::ResetCP();
        break;
    // At the top of the range, 2147483647 plus 14 gives -2147483635.
    case DataType::AdTrail:
        // Wraps like the original platform's arithmetic rather than overflowing.
        moreAdPass = static_cast<std::int32_t>(static_cast<std::uint32_t>(moreAdPass) + 14u);
        break;
    case DataType::DudodoruzoGame:
        filmDay = kami::DateTime::Now();
        chapter[0] = chapters.current;
        chapter[1] = chapters.current;
        break;
    default:
        break;
    }
}

// Chapter only raises a stored 0 to 1 inside the record; DudodoruzoGame hands the progress to
// `chapters`. With five chapters, a stored 0 loads as 1 and a stored 9 as 5. The inner maximum
// keeps the upper bound at 1 when chapterCount is 0, since std::clamp requires a lower bound no
// greater than the upper one.
void PlayerData::LoadData(DataType type, ChapterProgress& chapters) {
    switch (type) {
    case DataType::Chapter:
        if (chapter[0] == 0) chapter[0] = 1;
        break;
    case DataType::DudodoruzoGame:
        // The list may be absent after a read; an existing one keeps its items.
        if (!collecatableItems) collecatableItems.emplace();
        // currentLevel indexes the chapter instances: a stored 0 (a file saved before any load)
        // or a chapter the game no longer has must not reach there.
        chapters.current = std::clamp(chapter[0], 1, std::max(1, SaveLoadManager::chapterCount));
        chapters.unlocked = chapter[1];
        break;
    default:
        break;
    }
}

void PlayerData::SaveInfluence() {}

void PlayerData::LoadInfluence() {}

// Built on the first call and reused afterwards. PlayerData must stay the first entry, because
// Writing::Record takes its class name and members from front().
const std::vector<nrbf::ClassSpec>& PlayerData::Schema() {
    static const std::vector<nrbf::ClassSpec> schema = [] {
        nrbf::ClassSpec player{"PlayerData", {}};
        // Exists only so that VisitMembers has fields to refer to; its values are ignored.
        PlayerData prototype;
        VisitMembers(prototype,
                     [&](const nrbf::MemberSpec& spec, const auto&) { player.members.push_back(spec); });
        return std::vector<nrbf::ClassSpec>{std::move(player),
                                            nrbf::ClassSpec{"CollectedItemChapter", {kCollectedItem}},
                                            nrbf::ClassSpec{"ChapterChoices", {}}};
    }();
    return schema;
}

// Returns false with `out` null on failure; `error` may be null when the caller does not want the
// reason. The root counts as nesting level 1.
bool PlayerData::ToGraph(nrbf::GraphBuilder& builder, std::shared_ptr<nrbf::Object>& out,
                         std::string* error) const {
    Writing w{builder, {}, {}, {}, {}};
    out = w.Record(*this, 1);
    if (!out && error) *error = w.error;
    return out != nullptr;
}

std::shared_ptr<PlayerData> PlayerData::FromGraph(const nrbf::Object& root, std::string* error) {
    // Checked before the layout is used, because Expect reads the class name from it.
    if (root.kind != nrbf::Object::Kind::Class) {
        if (error) *error = "the stream's root is not a record";
        return nullptr;
    }
    Reading r;
    auto record = r.Record(root, static_cast<PlayerData*>(nullptr));
    if (!record && error) *error = r.error;
    return record;
}
