#include "core/PlayerData.h"

#include "core/SaveLoadManager.h"
#include "platform/nrbf/GraphBuilder.h"
#include "platform/nrbf/ValueAccess.h"

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>

namespace nrbf = kami::nrbf;
using nrbf::MemberKind;

namespace {

constexpr std::int32_t kConsumableMax = 999999;
// Slots of slots of ... : the game itself nests one level; this leaves room for other writers
// while staying inside what the reader accepts.
constexpr int kMaxRecordNesting = 8;

const char* kGameItemNames = "GameItem+GameItemNames";
const char* kSituationNames = "SituationScript+SituationNames";

// Every member of the file's record with its shape, in declaration order. The one list that the
// schema, the writing and the reading of the record all follow.
template <class Record, class F> void VisitMembers(Record& r, F&& f) {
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

const nrbf::MemberSpec kCollectedItem{"collectedItem", MemberKind::BoolArray, {}};

template <class T> struct IsRecordVector : std::false_type {};
template <class T> struct IsRecordVector<std::vector<std::shared_ptr<T>>> : std::true_type {
    using Element = T;
};

struct Writing {
    nrbf::GraphBuilder& builder;
    std::map<const void*, std::shared_ptr<nrbf::Object>> done;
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
            if (!obj) return nrbf::Value::Null();
            done.emplace(item.get(), obj);
            elements.push_back(nrbf::Value::Of(std::move(obj)));
        }
        return builder.RecordArray(elementClass, std::move(elements));
    }
};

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
    VisitMembers(r, [&](const nrbf::MemberSpec& spec, const auto& field) {
        using T = std::decay_t<decltype(field)>;
        nrbf::Value& slot = obj->values[i++];
        if (!error.empty()) return;
        if constexpr (std::is_same_v<T, bool>) {
            slot = nrbf::GraphBuilder::Bool(field);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            slot = nrbf::GraphBuilder::Int32(field);
        } else if constexpr (std::is_same_v<T, kami::DateTime>) {
            slot = nrbf::GraphBuilder::Date(field);
        } else if constexpr (std::is_same_v<T, kami::TimeSpan>) {
            slot = nrbf::GraphBuilder::Span(field);
        } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
            slot = nrbf::GraphBuilder::BoolArray(field);
        } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
            slot = nrbf::GraphBuilder::Int32Array(field);
        } else if constexpr (std::is_same_v<T, std::optional<std::vector<std::int32_t>>>) {
            if (!field)
                slot = nrbf::Value::Null();
            else if (spec.kind == MemberKind::EnumList)
                slot = builder.EnumList(spec.typeName, *field);
            else
                slot = nrbf::GraphBuilder::Int32Array(*field);
        } else if constexpr (std::is_same_v<T, std::vector<std::optional<std::string>>>) {
            slot = nrbf::GraphBuilder::StringArray(field);
        } else {
            static_assert(IsRecordVector<T>::value);
            slot = Records(spec.typeName, field, depth);
        }
    });
    open.erase(&r);
    if (!error.empty()) return nullptr;
    return obj;
}

struct Reading {
    std::map<const nrbf::Object*, std::shared_ptr<void>> done;
    std::string error;

    bool Fail(const std::string& what) {
        if (error.empty()) error = what;
        return false;
    }

    bool Expect(const nrbf::Object& obj, const char* className) {
        if (obj.layout->name == className) return true;
        return Fail(std::string("expected a ") + className + " record, found " + obj.layout->name);
    }

    std::shared_ptr<PlayerData> Record(const nrbf::Object& obj, PlayerData*);
    std::shared_ptr<CollectedItemChapter> Record(const nrbf::Object& obj, CollectedItemChapter*) {
        if (!Expect(obj, "CollectedItemChapter")) return nullptr;
        auto c = std::make_shared<CollectedItemChapter>();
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

template <class T> void PadTo(std::vector<T>& v, std::size_t length) {
    if (v.size() < length) v.resize(length);
}

std::shared_ptr<PlayerData> Reading::Record(const nrbf::Object& obj, PlayerData*) {
    if (!Expect(obj, "PlayerData")) return nullptr;
    auto r = std::make_shared<PlayerData>();
    VisitMembers(*r, [&](const nrbf::MemberSpec& spec, auto& field) {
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
            std::size_t length = field.size();
            ok = nrbf::AsBoolArray(*v, a);
            field = a.value_or(std::vector<bool>{});
            PadTo(field, length);
        } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
            std::optional<std::vector<std::int32_t>> a;
            std::size_t length = field.size();
            ok = nrbf::AsInt32Array(*v, a);
            field = a.value_or(std::vector<std::int32_t>{});
            PadTo(field, length);
        } else if constexpr (std::is_same_v<T, std::optional<std::vector<std::int32_t>>>) {
            ok = spec.kind == MemberKind::EnumList ? nrbf::AsEnumList(*v, field)
                                                   : nrbf::AsInt32Array(*v, field);
        } else if constexpr (std::is_same_v<T, std::vector<std::optional<std::string>>>) {
            std::optional<std::vector<std::optional<std::string>>> a;
            std::size_t length = field.size();
            ok = nrbf::AsStringArray(*v, a);
            field = a.value_or(std::vector<std::optional<std::string>>{});
            PadTo(field, length);
        } else {
            std::size_t length = field.size();
            ok = Records(*v, field);
            PadTo(field, length);
        }
        if (!ok) Fail("member " + spec.name + " of PlayerData is a " + nrbf::DescribeValue(*v));
    });
    if (!error.empty()) return nullptr;
    // The slot in use indexes otherSaveFiles.
    r->currentSaveInt = std::clamp(r->currentSaveInt, 0, 2);
    return r;
}

} // namespace

void PlayerData::SaveData(DataType type, const ChapterProgress& chapters) {
    switch (type) {
    case DataType::Consumables:
        for (std::size_t i = 0; i < consumable.size() && i < 3; ++i)
            consumable[i] = std::min(consumable[i], kConsumableMax);
        break;
    case DataType::All:
        SaveLoadManager::ResetCP();
        break;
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

void PlayerData::LoadData(DataType type, ChapterProgress& chapters) {
    switch (type) {
    case DataType::Chapter:
        if (chapter[0] == 0) chapter[0] = 1;
        break;
    case DataType::DudodoruzoGame:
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

const std::vector<nrbf::ClassSpec>& PlayerData::Schema() {
    static const std::vector<nrbf::ClassSpec> schema = [] {
        nrbf::ClassSpec player{"PlayerData", {}};
        PlayerData prototype;
        VisitMembers(prototype,
                     [&](const nrbf::MemberSpec& spec, const auto&) { player.members.push_back(spec); });
        return std::vector<nrbf::ClassSpec>{std::move(player),
                                            nrbf::ClassSpec{"CollectedItemChapter", {kCollectedItem}},
                                            nrbf::ClassSpec{"ChapterChoices", {}}};
    }();
    return schema;
}

bool PlayerData::ToGraph(nrbf::GraphBuilder& builder, std::shared_ptr<nrbf::Object>& out,
                         std::string* error) const {
    Writing w{builder, {}, {}, {}};
    out = w.Record(*this, 1);
    if (!out && error) *error = w.error;
    return out != nullptr;
}

std::shared_ptr<PlayerData> PlayerData::FromGraph(const nrbf::Object& root, std::string* error) {
    if (root.kind != nrbf::Object::Kind::Class) {
        if (error) *error = "the stream's root is not a record";
        return nullptr;
    }
    Reading r;
    auto record = r.Record(root, static_cast<PlayerData*>(nullptr));
    if (!record && error) *error = r.error;
    return record;
}
