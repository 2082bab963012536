/*
 * Gives objects ids that can be tested for life after the object is gone. Construction takes a
 * slot and destruction frees it, advancing the slot's generation so that old ids stop matching.
 * Free slots form a linked list through the table itself.
 */
#include "platform/engine/Object.h"

#include <cassert>

namespace kami {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
    std::uint32_t nextFree = UINT32_MAX;
};

struct Table {
    std::vector<Slot> slots;
    std::uint32_t firstFree = UINT32_MAX;
    std::size_t live = 0;
};

// Never destroyed: objects held by other statics (cached prefabs) are released at exit, after
// function-local statics of this file might already be gone.
Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

} // namespace

Object* ObjectTable::Resolve(ObjectId id) {
    // Needed because a null id has index 0, which is also a real slot.
    if (id.generation == 0) return nullptr;
    const Table& t = TheTable();
    if (id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

ObjectId ObjectTable::Register(Object* object) {
    Table& t = TheTable();
    std::uint32_t index;
    // The slot freed last is reused first: slot 3 released at generation 1 is handed out again as
    // {3, 2}.
    if (t.firstFree != UINT32_MAX) {
        index = t.firstFree;
        t.firstFree = t.slots[index].nextFree;
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& s = t.slots[index];
    s.object = object;
    s.nextFree = UINT32_MAX;
    ++t.live;
    return {index, s.generation};
}

void ObjectTable::Release(ObjectId id) {
    Table& t = TheTable();
    assert(id.index < t.slots.size() && t.slots[id.index].generation == id.generation);
    Slot& s = t.slots[id.index];
    s.object = nullptr;
    // Wrapping round skips 0, which is kept for null ids.
    if (++s.generation == 0) s.generation = 1;
    s.nextFree = t.firstFree;
    t.firstFree = id.index;
    --t.live;
}

std::size_t ObjectTable::LiveCount() {
    return TheTable().live;
}

Object::Object() : id(ObjectTable::Register(this)) {}
// Runs after the destructors of derived classes, so the id still resolves during those.
Object::~Object() {
    ObjectTable::Release(id);
}

} // namespace kami
