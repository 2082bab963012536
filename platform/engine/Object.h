#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace kami {

// Identity of a live engine object: a slot in the object table and the generation the slot had
// when the object was made. A slot's generation changes when its object is destroyed, so an id
// of a destroyed object never resolves again, even after the slot is reused.
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0; // 0 = no object
    constexpr bool operator==(const ObjectId&) const = default;
    [[nodiscard]] constexpr bool IsNull() const { return generation == 0; }
};

class Object;

class ObjectTable final {
public:
    [[nodiscard]] static Object* Resolve(ObjectId id);
    static ObjectId Register(Object* object);
    static void Release(ObjectId id);
    [[nodiscard]] static std::size_t LiveCount();
};

// Base of nodes and components: something a `Ref` can point at.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    [[nodiscard]] ObjectId GetInstanceId() const { return id; }

private:
    ObjectId id;
};

struct ObjectIdHash {
    std::size_t operator()(ObjectId id) const noexcept {
        return (static_cast<std::size_t>(id.generation) << 32) ^ id.index;
    }
};

// A weak, typed handle to an engine object. It reads as null once its target is destroyed;
// hold one wherever a reference must outlive the current frame.
template <class T> class Ref {
public:
    constexpr Ref() = default;
    constexpr Ref(std::nullptr_t) {}
    Ref(T* object) : id(object ? static_cast<const Object*>(object)->GetInstanceId() : ObjectId{}) {}
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : id(other.Id()) {}

    [[nodiscard]] T* Get() const { return static_cast<T*>(ObjectTable::Resolve(id)); }
    // Reaching through a reference to nothing (or to a destroyed object) is a fault of the caller:
    // test it first (`if (ref)`, or Get()).
    T* operator->() const {
        T* target = Get();
        assert(target && "Ref used through -> without an object behind it");
        return target;
    }
    T& operator*() const {
        T* target = Get();
        assert(target && "Ref used through * without an object behind it");
        return *target;
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

    [[nodiscard]] ObjectId Id() const { return id; }
    static Ref FromId(ObjectId id) {
        Ref r;
        r.id = id;
        return r;
    }
    // Typed access to a handle whose static type is a base: null unless the target is a `U`.
    template <class U> [[nodiscard]] U* As() const { return dynamic_cast<U*>(Get()); }

private:
    ObjectId id;
};

} // namespace kami
