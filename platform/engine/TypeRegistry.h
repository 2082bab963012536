#pragma once

#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Value.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kami {

class Component;
class Node;
struct TypeInfo;
struct TypeDesc;
struct MethodInfo;
struct FieldInfo;

// Maps the ids of a copied tree's originals to their copies (Instantiate).
using RemapTable = std::unordered_map<ObjectId, ObjectId, ObjectIdHash>;

// What a content loader offers while it turns values into fields: where errors go, how a path
// becomes a reference once the whole file is read, how an asset is fetched.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    virtual void Error(int line, std::string message) = 0;
    // `slot` points at a Ref<...> (described by `desc`), to be set once `path` resolves. The slot is
    // only good until the value around it changes (a list is resized when its field is set again):
    // a reference resolved later is found again from `where`, not kept as this pointer.
    virtual void DeferReference(void* slot, const TypeDesc* desc, std::string path, int line) = 0;
    // A shared asset of `kind` ("sprite", "clip", ...) at `path`; null (after an Error) if missing.
    virtual std::shared_ptr<void> LoadAsset(std::string_view kind, const std::string& path, int line) = 0;

    // The way from the field being read down to the value being read now: one step per list item
    // (its index) or record field. Kept by FromValue.
    struct Step {
        std::size_t index = 0;
        const FieldInfo* field = nullptr; // a record's field; none: a list item
    };
    std::vector<Step> where;
};

// Base of shared assets named by path in content (sprites, clips, fonts, controllers, prefabs).
struct Asset {
    virtual ~Asset() = default;
    // Takes over what a fresh load of the same file holds, in place, so that everyone holding this
    // asset sees the change (live reload); false for a kind that cannot change under its users.
    virtual bool TakeFrom(Asset& /*fresh*/) { return false; }
    std::string path;
};

// How one C++ type is read from and written to values, copied and remapped.
struct TypeDesc {
    enum class Kind {
        Bool,
        Int,
        Float,
        String,
        Vector2,
        Vector3,
        Color,
        Rect,
        Enum,
        Ref,
        List,
        Record,
        Asset,
        Any
    };
    Kind kind = Kind::Int;
    std::string name;
    // Reads a value into storage of this type (what FromValue does); the one for `kind`, set by
    // the descriptor's maker.
    using Reader = bool (*)(const TypeDesc& desc, void* storage, const Value& value, LoadContext& ctx);
    Reader read = nullptr;
    // Enum
    std::vector<std::pair<std::string, std::int64_t>> enumerators;
    bool namesDeclared = false; // the names come from the enumeration's own list (KAMI_ENUM)
    // List / array
    const TypeDesc* element = nullptr;
    std::size_t fixedLength = 0; // a std::array: exactly this many
    std::size_t (*size)(const void*) = nullptr;
    void* (*at)(void*, std::size_t) = nullptr;
    void (*resize)(void*, std::size_t) = nullptr;
    // Ref: the component type it must point at (none: a node)
    std::type_index refTarget = typeid(void);
    bool refToNode = false;
    ObjectId (*getRef)(const void*) = nullptr;
    void (*setRef)(void*, ObjectId) = nullptr;
    // Record
    std::type_index recordType = typeid(void);
    // Asset
    std::string assetKind;
    void (*setAsset)(void*, std::shared_ptr<void>) = nullptr;
    const Asset* (*getAsset)(const void*) = nullptr;
    // Every type
    void (*copy)(void* dst, const void* src) = nullptr;

    [[nodiscard]] const TypeInfo* Record() const;
    [[nodiscard]] const char* EnumName(std::int64_t v) const;
};

// Turns a field's storage into a value and back; applies a remap table to references in it.
Value ToValue(const TypeDesc& desc, const void* storage);
bool FromValue(const TypeDesc& desc, void* storage, const Value& value, LoadContext& ctx);
void Remap(const TypeDesc& desc, void* storage, const RemapTable& table);
// Calls a registered method on a component, converting `argument` to the method's parameter
// (a text argument of a reference parameter is a path, absolute or relative to the component's
// node). Returns false, with `error` set, when the argument does not fit.
bool InvokeMethod(Component& target, const MethodInfo& method, const Value& argument,
                  std::string* error = nullptr);
// True when `argument` converts to the method's parameter, without calling it (a reference
// parameter is not looked up and always fits).
bool ArgumentFits(Component& target, const MethodInfo& method, const Value& argument,
                  std::string* error = nullptr);
// Checks that a resolved object fits a reference field (a node, or a component of the type).
bool RefAccepts(const TypeDesc& desc, class Object* target);

struct FieldInfo {
    std::string name;
    const TypeDesc* type = nullptr;
    bool designer = true; // set by content and copied by Instantiate; runtime fields are not
    std::function<void*(void*)> address;
};

struct MethodInfo {
    std::string name;
    const TypeDesc* argument = nullptr; // none: takes no argument
    std::function<void(void*, void* argStorage)> call;
    std::function<std::shared_ptr<void>()> makeArg; // default-constructed argument storage
};

struct StaticInfo {
    std::string name;
    const TypeDesc* type = nullptr;
    void* address = nullptr;
};

// A registered component or record type.
struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    bool isComponent = false;
    int priority = 0; // execution order: lower runs first
    // The registered base (Base<B>()), found once every type has registered: registrations run in
    // whatever order the translation units initialise, so a base may register after its types.
    const TypeInfo* base = nullptr;
    std::type_index baseType = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::shared_ptr<void>()> createRecord; // a default record (not a component)
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<StaticInfo> statics;
    // Content checks of designer values that no single field can make (a list too short for the
    // numbers that index it); each problem is one sentence. Run by the content checker.
    std::function<void(const void*, std::vector<std::string>&)> check;

    [[nodiscard]] const FieldInfo* FindField(std::string_view n) const;
    [[nodiscard]] const MethodInfo* FindMethod(std::string_view n) const;
    [[nodiscard]] const StaticInfo* FindStatic(std::string_view n) const;
    [[nodiscard]] bool IsA(const TypeInfo* other) const;
    // Every field, the base's first.
    void ForEachField(const std::function<void(const FieldInfo&)>& fn) const;
    // A pointer the field accessors accept for `component` (components are addressed through
    // their Component base).
    static void* Storage(Component* c) { return static_cast<void*>(c); }
};

// Types register from static initialisers; every look-up first links each type added since the last
// one to its base.
class TypeRegistry final {
public:
    static TypeInfo& Add(std::string name, std::type_index type);
    [[nodiscard]] static const TypeInfo* Find(std::string_view name);
    [[nodiscard]] static const TypeInfo* Find(std::type_index type);
    template <class T> [[nodiscard]] static const TypeInfo* Find() {
        return Find(std::type_index(typeid(T)));
    }
    [[nodiscard]] static std::vector<const TypeInfo*> All();
    // Enumeration descriptors, by their qualified name ("NewGameManager.UIType").
    [[nodiscard]] static const TypeDesc* FindEnum(std::string_view name);
    static void AddEnum(const TypeDesc* desc);
    [[nodiscard]] static const std::vector<const TypeDesc*>& AllEnums();
};

// ---- descriptors of C++ types -------------------------------------------------------------

template <class T> struct TypeDescOf;

template <class T> const TypeDesc* DescOf() {
    return TypeDescOf<T>::Get();
}

namespace detail {
template <class T> void CopyAssign(void* d, const void* s) {
    *static_cast<T*>(d) = *static_cast<const T*>(s);
}
// The conversion from values for each kind (TypeRegistry.cpp).
TypeDesc::Reader ReaderFor(TypeDesc::Kind kind);
template <class T> TypeDesc MakeDesc(TypeDesc::Kind kind, const char* name) {
    TypeDesc d;
    d.kind = kind;
    d.name = name;
    d.read = ReaderFor(kind);
    d.copy = &CopyAssign<T>;
    return d;
}
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsArray : std::false_type {};
template <class T, std::size_t N> struct IsArray<std::array<T, N>> : std::true_type {};
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type {};
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type {};
} // namespace detail

#define KAMI_PLAIN_DESC(T, KIND)                                                                             \
    template <> struct TypeDescOf<T> {                                                                       \
        static const TypeDesc* Get() {                                                                       \
            static const TypeDesc d = detail::MakeDesc<T>(TypeDesc::Kind::KIND, #T);                         \
            return &d;                                                                                       \
        }                                                                                                    \
    };
KAMI_PLAIN_DESC(bool, Bool)
KAMI_PLAIN_DESC(int, Int)
KAMI_PLAIN_DESC(std::int64_t, Int)
KAMI_PLAIN_DESC(float, Float)
KAMI_PLAIN_DESC(double, Float)
KAMI_PLAIN_DESC(std::string, String)
KAMI_PLAIN_DESC(Vector2, Vector2)
KAMI_PLAIN_DESC(Vector3, Vector3)
KAMI_PLAIN_DESC(Color, Color)
KAMI_PLAIN_DESC(Rect, Rect)
#undef KAMI_PLAIN_DESC

// A field that keeps whatever value content gives it (the argument of a bound handler).
template <> struct TypeDescOf<Value> {
    static const TypeDesc* Get() {
        static const TypeDesc d = detail::MakeDesc<Value>(TypeDesc::Kind::Any, "value");
        return &d;
    }
};

namespace detail {
template <class E>
concept DeclaresNames = requires {
    KamiEnumMembers(static_cast<E*>(nullptr));
};
} // namespace detail

// Enumerations declared with KAMI_ENUM know their member names; others read as numbers.
template <class E>
requires std::is_enum_v<E>
struct TypeDescOf<E> {
    static_assert(sizeof(E) == sizeof(int), "enumerations are stored as int");
    static TypeDesc* Mutable() {
        static TypeDesc d = [] {
            TypeDesc d = detail::MakeDesc<E>(TypeDesc::Kind::Enum, "enum");
            if constexpr (detail::DeclaresNames<E>) {
                d.enumerators = KamiEnumMembers(static_cast<E*>(nullptr));
                d.namesDeclared = true;
            }
            return d;
        }();
        return &d;
    }
    static const TypeDesc* Get() { return Mutable(); }
};

// Gives an enumeration declared with KAMI_ENUM its qualified name ("NewGameManager.UIType"), by which
// content and the registry know it.
template <class E>
requires detail::DeclaresNames<E>
void RegisterEnum(std::string qualifiedName) {
    TypeDesc* d = TypeDescOf<E>::Mutable();
    d->name = std::move(qualifiedName);
    TypeRegistry::AddEnum(d);
}

// The form for an enumeration declared without its names: the list written again beside it. Kept so
// such code builds; the registry test refuses it (declare the enumeration with KAMI_ENUM instead).
template <class E>
requires(!detail::DeclaresNames<E>) void RegisterEnum(std::string qualifiedName, EnumMembers members) {
    TypeDesc* d = TypeDescOf<E>::Mutable();
    d->name = std::move(qualifiedName);
    d->enumerators = std::move(members);
    TypeRegistry::AddEnum(d);
}

template <class T> struct TypeDescOf<Ref<T>> {
    static const TypeDesc* Get() {
        static const TypeDesc d = [] {
            TypeDesc d = detail::MakeDesc<Ref<T>>(TypeDesc::Kind::Ref, "reference");
            d.refToNode = std::is_same_v<T, Node>;
            d.refTarget = std::type_index(typeid(T));
            d.getRef = [](const void* p) { return static_cast<const Ref<T>*>(p)->Id(); };
            d.setRef = [](void* p, ObjectId id) { *static_cast<Ref<T>*>(p) = Ref<T>::FromId(id); };
            return d;
        }();
        return &d;
    }
};

template <class T> struct TypeDescOf<std::vector<T>> {
    static const TypeDesc* Get() {
        static const TypeDesc d = [] {
            TypeDesc d = detail::MakeDesc<std::vector<T>>(TypeDesc::Kind::List, "list");
            d.element = DescOf<T>();
            d.size = [](const void* p) { return static_cast<const std::vector<T>*>(p)->size(); };
            d.at = [](void* p, std::size_t i) -> void* { return &(*static_cast<std::vector<T>*>(p))[i]; };
            d.resize = [](void* p, std::size_t n) { static_cast<std::vector<T>*>(p)->resize(n); };
            return d;
        }();
        return &d;
    }
};

template <class T, std::size_t N> struct TypeDescOf<std::array<T, N>> {
    static const TypeDesc* Get() {
        static const TypeDesc d = [] {
            TypeDesc d = detail::MakeDesc<std::array<T, N>>(TypeDesc::Kind::List, "array");
            d.element = DescOf<T>();
            d.fixedLength = N;
            d.size = [](const void*) { return N; };
            d.at = [](void* p, std::size_t i) -> void* { return &(*static_cast<std::array<T, N>*>(p))[i]; };
            d.resize = [](void*, std::size_t) {};
            return d;
        }();
        return &d;
    }
};

// Shared assets: T derives from Asset and names its kind in `static constexpr const char* AssetKind`.
template <class T>
requires std::is_base_of_v<Asset, T>
struct TypeDescOf<std::shared_ptr<T>> {
    static const TypeDesc* Get() {
        static const TypeDesc d = [] {
            TypeDesc d = detail::MakeDesc<std::shared_ptr<T>>(TypeDesc::Kind::Asset, T::AssetKind);
            d.assetKind = T::AssetKind;
            d.setAsset = [](void* p, std::shared_ptr<void> a) {
                *static_cast<std::shared_ptr<T>*>(p) = std::static_pointer_cast<T>(std::move(a));
            };
            d.getAsset = [](const void* p) -> const Asset* {
                return static_cast<const std::shared_ptr<T>*>(p)->get();
            };
            return d;
        }();
        return &d;
    }
};

// Plain records (nested designer data such as a dialogue list): registered with RegisterRecord.
template <class T>
requires(std::is_class_v<T> && !detail::IsVector<T>::value && !detail::IsArray<T>::value &&
         !detail::IsRef<T>::value && !detail::IsShared<T>::value && !std::is_same_v<T, std::string> &&
         !std::is_same_v<T, Vector2> && !std::is_same_v<T, Vector3> && !std::is_same_v<T, Color> &&
         !std::is_same_v<T, Rect> && !std::is_same_v<T, Value>) struct TypeDescOf<T> {
    static const TypeDesc* Get() {
        static const TypeDesc d = [] {
            TypeDesc d = detail::MakeDesc<T>(TypeDesc::Kind::Record, "record");
            d.recordType = std::type_index(typeid(T));
            return d;
        }();
        return &d;
    }
};

// ---- registration -----------------------------------------------------------------------------

// Fluent registration of one type's designer fields, runtime fields, statics and methods, each
// member named once (content knows it by the member's own name):
//   Register<NewGameManager>("NewGameManager", -100)
//       .KAMI_FIELD(dialogueButton)
//       .KAMI_RUNTIME(storyOnGoing)
//       .KAMI_STATIC(currentLevel)
//       .KAMI_METHOD(SetUIScene);
// The forms with a name and a member pointer (.Field("x", &C::x)) are what these expand to.
template <class C> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info(info) {}

    // A member chosen by a selector (what the KAMI_ macros pass): `[]<class K>(K*) { return &K::x; }`.
    template <class F>
    requires std::is_class_v<F> TypeBuilder& Field(std::string name, F select) {
        return Field(std::move(name), select(Null()));
    }
    template <class F>
    requires std::is_class_v<F> TypeBuilder& Runtime(std::string name, F select) {
        return Runtime(std::move(name), select(Null()));
    }
    template <class F>
    requires std::is_class_v<F> TypeBuilder& Static(std::string name, F select) {
        return Static(std::move(name), select(Null()));
    }
    template <class F>
    requires std::is_class_v<F> TypeBuilder& Method(std::string name, F select) {
        return Method(std::move(name), select(Null()));
    }

    template <class T> TypeBuilder& Field(std::string name, T C::*member) {
        return AddField(std::move(name), member, true);
    }
    template <class T> TypeBuilder& Runtime(std::string name, T C::*member) {
        return AddField(std::move(name), member, false);
    }
    template <class T> TypeBuilder& Static(std::string name, T* address) {
        info.statics.push_back({std::move(name), DescOf<T>(), address});
        return *this;
    }
    // A content check (see TypeInfo::check): `fn(const C&, std::vector<std::string>& problems)`.
    template <class F> TypeBuilder& Check(F fn) {
        info.check = [fn](const void* p, std::vector<std::string>& problems) {
            fn(*Self(const_cast<void*>(p)), problems);
        };
        return *this;
    }
    // B must be registered too (before or after C); the first look-up in the registry stops the
    // program when it is not.
    template <class B> TypeBuilder& Base() {
        info.baseType = std::type_index(typeid(B));
        info.base = nullptr;
        return *this;
    }
    TypeBuilder& Method(std::string name, void (C::*fn)()) {
        MethodInfo m;
        m.name = std::move(name);
        m.call = [fn](void* self, void*) { (Self(self)->*fn)(); };
        info.methods.push_back(std::move(m));
        return *this;
    }
    template <class A> TypeBuilder& Method(std::string name, void (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        MethodInfo m;
        m.name = std::move(name);
        m.argument = DescOf<Arg>();
        m.makeArg = [] { return std::static_pointer_cast<void>(std::make_shared<Arg>()); };
        m.call = [fn](void* self, void* arg) { (Self(self)->*fn)(*static_cast<Arg*>(arg)); };
        info.methods.push_back(std::move(m));
        return *this;
    }

private:
    static C* Null() { return nullptr; }
    static C* Self(void* p) {
        if constexpr (std::is_base_of_v<Component, C>)
            return static_cast<C*>(static_cast<Component*>(p));
        else
            return static_cast<C*>(p);
    }
    template <class T> TypeBuilder& AddField(std::string name, T C::*member, bool designer) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = DescOf<T>();
        f.designer = designer;
        f.address = [member](void* p) -> void* { return &(Self(p)->*member); };
        info.fields.push_back(std::move(f));
        return *this;
    }
    TypeInfo& info;
};

// Registers a component type (C derives from Component) or a record type.
template <class C> TypeBuilder<C> Register(std::string name, int priority = 0) {
    TypeInfo& info = TypeRegistry::Add(std::move(name), std::type_index(typeid(C)));
    info.priority = priority;
    if constexpr (std::is_base_of_v<Component, C>) {
        info.isComponent = true;
        info.create = [] { return std::unique_ptr<Component>(new C()); };
    } else if constexpr (std::is_default_constructible_v<C>) {
        info.createRecord = [] { return std::static_pointer_cast<void>(std::make_shared<C>()); };
    }
    return TypeBuilder<C>(info);
}

} // namespace kami

// Registers member `m` of the type being registered under its own name: `.KAMI_FIELD(x)`.
#define KAMI_SELECT_MEMBER(m) []<class KamiType>(KamiType*) { return &KamiType::m; }
#define KAMI_FIELD(m) Field(#m, KAMI_SELECT_MEMBER(m))
#define KAMI_RUNTIME(m) Runtime(#m, KAMI_SELECT_MEMBER(m))
#define KAMI_STATIC(m) Static(#m, KAMI_SELECT_MEMBER(m))
#define KAMI_METHOD(m) Method(#m, KAMI_SELECT_MEMBER(m))

// Runs `body` once at start-up to register types. The libraries holding game types are linked
// whole so these registrations are never dropped by the linker.
#define KAMI_CONCAT_INNER(a, b) a##b
#define KAMI_CONCAT(a, b) KAMI_CONCAT_INNER(a, b)
#define KAMI_REGISTER_TYPES                                                                                  \
    static void KAMI_CONCAT(kamiRegister_, __LINE__)();                                                      \
    [[maybe_unused]] static const bool KAMI_CONCAT(kamiRegistered_, __LINE__) =                              \
        (KAMI_CONCAT(kamiRegister_, __LINE__)(), true);                                                      \
    static void KAMI_CONCAT(kamiRegister_, __LINE__)()
