/*
 * Keeps the program's table of reflected types and enumerations and converts stored values to and
 * from Value. Types can be added in any order; the next type look-up links each to its base, and
 * searches for fields, methods and statics climb that chain. Reading goes from FromValue to the
 * reader held by the descriptor; lists and records call FromValue again for their parts, and
 * errors and reference paths go to the LoadContext. Method calls build their argument with the
 * same readers and a context that resolves paths at once.
 */
#include "platform/engine/TypeRegistry.h"

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace kami {
namespace {

// `byName` owns the TypeInfo objects on the heap, so the raw pointers in `byType` and in each
// `base` stay valid as the maps grow. std::less<> allows a look-up by string_view without building
// a string.
struct Registry {
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    std::map<std::string, const TypeDesc*, std::less<>> enums;
    std::vector<const TypeDesc*> allEnums; // the values of `enums`
    bool basesLinked = true;               // false once a type was added after the last look-up
};

// Created on first use, so types can be registered from static initialisers in other source files,
// whatever order those run in.
Registry& TheRegistry() {
    static Registry r;
    return r;
}

// A base that never registered is a fault of the program, not of content: the derived type would
// lose the base's fields and checks without a word, so it stops here, naming both.
void LinkBases(Registry& r) {
    // Put off until a look-up rather than done in Add, since a derived type may be added before
    // its base. A baseType of void means that there is no base.
    if (r.basesLinked) return;
    r.basesLinked = true;
    for (auto& [name, info] : r.byName) {
        if (info->baseType == std::type_index(typeid(void))) continue;
        auto it = r.byType.find(info->baseType);
        if (it == r.byType.end()) {
            std::fprintf(stderr, "type registry: %s has a base type that is not registered (%s)\n",
                         name.c_str(), info->baseType.name());
            std::abort();
        }
        info->base = it->second;
    }
}

// Type look-ups come through here, so the base chain is complete before a caller walks it.
// Enumerations have no bases and skip this.
Registry& Linked() {
    Registry& r = TheRegistry();
    LinkBases(r);
    return r;
}

} // namespace

// Adding a name again returns the TypeInfo it already has and maps the given type to it too. Only
// name and type are set here; baseType has to be filled in through the returned reference before
// the next look-up links the bases.
TypeInfo& TypeRegistry::Add(std::string name, std::type_index type) {
    Registry& r = TheRegistry();
    auto it = r.byName.find(name);
    if (it == r.byName.end()) {
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->type = type;
        it = r.byName.emplace(name, std::move(info)).first;
    }
    r.byType[type] = it->second.get();
    r.basesLinked = false;
    return *it->second;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    Registry& r = Linked();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    Registry& r = Linked();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> all;
    for (auto& [name, info] : Linked().byName)
        all.push_back(info.get());
    return all;
}

const TypeDesc* TypeRegistry::FindEnum(std::string_view name) {
    auto& e = TheRegistry().enums;
    auto it = e.find(name);
    return it == e.end() ? nullptr : it->second;
}

// Only the pointer is kept, so the descriptor must outlive its use here. A second descriptor of
// the same name replaces the first; rebuilding the whole list drops the old one and keeps the
// order by name.
void TypeRegistry::AddEnum(const TypeDesc* desc) {
    Registry& r = TheRegistry();
    r.enums[desc->name] = desc;
    r.allEnums.clear();
    for (auto& [name, d] : r.enums)
        r.allEnums.push_back(d);
}

const std::vector<const TypeDesc*>& TypeRegistry::AllEnums() {
    return TheRegistry().allEnums;
}

const TypeInfo* TypeDesc::Record() const {
    return TypeRegistry::Find(recordType);
}

const char* TypeDesc::EnumName(std::int64_t v) const {
    for (auto& [n, value] : enumerators)
        if (value == v) return n.c_str();
    return nullptr;
}

// Searches this type before its bases, so a derived field hides a base field of the same name.
// FindMethod and FindStatic follow the same order.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

const StaticInfo* TypeInfo::FindStatic(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& s : t->statics)
            if (s.name == n) return &s;
    return nullptr;
}

// Compares addresses, which works because the registry holds a single TypeInfo per name. A type
// counts as its own kind, and a null `other` gives false.
bool TypeInfo::IsA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

// Goes to the root first, so inherited fields come before the type's own, the reverse of the
// search order in FindField.
void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& fn) const {
    if (base) base->ForEachField(fn);
    for (auto& f : fields)
        fn(f);
}

// ---- values ----------------------------------------------------------------------------------

namespace {

template <class T> T& As(void* p) {
    return *static_cast<T*>(p);
}
template <class T> const T& As(const void* p) {
    return *static_cast<const T*>(p);
}

// Kind::Int covers both int and 64-bit storage, and the address of the copy function tells them
// apart. Whatever is not int is handled as std::int64_t.
bool IsIntStorage(const TypeDesc& d) {
    return d.copy == &detail::CopyAssign<int>;
}
bool IsDoubleStorage(const TypeDesc& d) {
    return d.copy == &detail::CopyAssign<double>;
}

// Reads numbers from a list [x, y, ...] or a map {x:, y:, ...} (or {r:, g:, b:, a:}).
bool Numbers(const Value& v, const char* const* keys, std::size_t n, std::size_t required, float* out,
             LoadContext& ctx, const char* what) {
    // `required` bounds lists only. Numbers not given keep what the caller put in `out`: preset to
    // 1, 2, 3, the map {y: 5} gives 1, 5, 3. A failure can leave `out` partly written, so callers
    // pass a scratch array and copy it over only on success.
    if (v.kind == Value::Kind::List) {
        if (v.items.size() < required || v.items.size() > n) {
            ctx.Error(v.line, std::string("expected ") + what + " with " + std::to_string(required) +
                                  (required == n ? "" : " to " + std::to_string(n)) + " numbers");
            return false;
        }
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            if (!v.items[i].IsNumber()) {
                ctx.Error(v.line,
                          std::string("expected a number in ") + what + ", got " + v.items[i].ToString());
                return false;
            }
            out[i] = static_cast<float>(v.items[i].AsNumber());
        }
        return true;
    }
    if (v.kind == Value::Kind::Map) {
        for (auto& [k, item] : v.entries) {
            std::size_t i = 0;
            while (i < n && k != keys[i])
                ++i;
            if (i == n || !item.IsNumber()) {
                ctx.Error(item.line ? item.line : v.line, std::string("unexpected \"") + k + "\" in " + what);
                return false;
            }
            out[i] = static_cast<float>(item.AsNumber());
        }
        return true;
    }
    ctx.Error(v.line, std::string("expected ") + what + ", got " + v.ToString());
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Value ToValue(const TypeDesc& d, const void* p) {
    switch (d.kind) {
    case TypeDesc::Kind::Bool:
        return Value::Bool(As<bool>(p));
    case TypeDesc::Kind::Int:
        return Value::Int(IsIntStorage(d) ? As<int>(p) : As<std::int64_t>(p));
    case TypeDesc::Kind::Float:
        return Value::Float(IsDoubleStorage(d) ? As<double>(p) : As<float>(p));
    case TypeDesc::Kind::String:
        return Value::String(As<std::string>(p));
    case TypeDesc::Kind::Vector2: {
        auto& v = As<Vector2>(p);
        return Value::List({Value::Float(v.x), Value::Float(v.y)});
    }
    case TypeDesc::Kind::Vector3: {
        auto& v = As<Vector3>(p);
        return Value::List({Value::Float(v.x), Value::Float(v.y), Value::Float(v.z)});
    }
    case TypeDesc::Kind::Color: {
        auto& c = As<Color>(p);
        return Value::List({Value::Float(c.r), Value::Float(c.g), Value::Float(c.b), Value::Float(c.a)});
    }
    case TypeDesc::Kind::Rect: {
        auto& r = As<Rect>(p);
        return Value::List(
            {Value::Float(r.x), Value::Float(r.y), Value::Float(r.width), Value::Float(r.height)});
    }
    case TypeDesc::Kind::Enum: {
        // Enumerations of the game are int-sized.
        std::int64_t n = As<int>(p);
        const char* name = d.EnumName(n);
        // A number without an enumerator is named by its digits, so 7 becomes the name "7" beside
        // the value 7.
        return Value::Enum(name ? name : std::to_string(n), n);
    }
    case TypeDesc::Kind::Ref:
        return Value::Object(d.getRef(p));
    case TypeDesc::Kind::List: {
        Value list = Value::List();
        std::size_t n = d.size(p);
        for (std::size_t i = 0; i < n; ++i)
            list.items.push_back(ToValue(*d.element, d.at(const_cast<void*>(p), i)));
        return list;
    }
    case TypeDesc::Kind::Record: {
        Value map = Value::Map();
        if (const TypeInfo* info = d.Record())
            info->ForEachField([&](const FieldInfo& f) {
                map.entries.emplace_back(f.name, ToValue(*f.type, f.address(const_cast<void*>(p))));
            });
        return map;
    }
    case TypeDesc::Kind::Asset: {
        const Asset* a = d.getAsset(p);
        return a ? Value::String(a->path) : Value();
    }
    case TypeDesc::Kind::Any:
        return As<Value>(p);
    }
    return {};
}

// ---- reading values: one conversion per kind, given to each descriptor when it is made --------

namespace {

// Like the other readers of a single value, it reports a mismatch and leaves the stored value as
// it was. Nothing is converted: 0 and 1 are not taken for false and true.
bool ReadBool(const TypeDesc&, void* p, const Value& v, LoadContext& ctx) {
    if (v.kind != Value::Kind::Bool) {
        ctx.Error(v.line, "expected true or false, got " + v.ToString());
        return false;
    }
    As<bool>(p) = v.boolean;
    return true;
}

bool ReadInt(const TypeDesc& d, void* p, const Value& v, LoadContext& ctx) {
    if (v.kind != Value::Kind::Int) {
        ctx.Error(v.line, "expected a whole number, got " + v.ToString());
        return false;
    }
    if (IsIntStorage(d)) {
        // The value read has 64 bits, and the cast would change one that does not fit: 3000000000
        // is above 2147483647, so an int field refuses it while a 64-bit field stores it.
        if (v.integer < INT32_MIN || v.integer > INT32_MAX) {
            ctx.Error(v.line, "number out of range: " + v.ToString());
            return false;
        }
        As<int>(p) = static_cast<int>(v.integer);
    } else {
        As<std::int64_t>(p) = v.integer;
    }
    return true;
}

bool ReadFloat(const TypeDesc& d, void* p, const Value& v, LoadContext& ctx) {
    if (!v.IsNumber()) {
        ctx.Error(v.line, "expected a number, got " + v.ToString());
        return false;
    }
    if (IsDoubleStorage(d))
        As<double>(p) = v.AsNumber();
    else
        As<float>(p) = static_cast<float>(v.AsNumber());
    return true;
}

bool ReadString(const TypeDesc&, void* p, const Value& v, LoadContext& ctx) {
    if (v.kind == Value::Kind::Null) {
        As<std::string>(p).clear();
        return true;
    }
    if (v.kind != Value::Kind::String) {
        ctx.Error(v.line, "expected text, got " + v.ToString());
        return false;
    }
    As<std::string>(p) = v.text;
    return true;
}

bool ReadVector2(const TypeDesc&, void* p, const Value& v, LoadContext& ctx) {
    static const char* const keys[] = {"x", "y"};
    float f[2] = {As<Vector2>(p).x, As<Vector2>(p).y};
    if (!Numbers(v, keys, 2, 2, f, ctx, "a 2D vector")) return false;
    As<Vector2>(p) = {f[0], f[1]};
    return true;
}

bool ReadVector3(const TypeDesc&, void* p, const Value& v, LoadContext& ctx) {
    static const char* const keys[] = {"x", "y", "z"};
    auto& t = As<Vector3>(p);
    float f[3] = {t.x, t.y, t.z};
    // A list of two sets z to zero, while a map without z keeps it: over (5, 6, 7), [1, 2] gives
    // (1, 2, 0) and {x: 1, y: 2} gives (1, 2, 7).
    if (v.kind == Value::Kind::List && v.items.size() == 2) f[2] = 0;
    if (!Numbers(v, keys, 3, 2, f, ctx, "a 3D vector")) return false;
    t = {f[0], f[1], f[2]};
    return true;
}

bool ReadRect(const TypeDesc&, void* p, const Value& v, LoadContext& ctx) {
    static const char* const keys[] = {"x", "y", "width", "height"};
    auto& r = As<Rect>(p);
    float f[4] = {r.x, r.y, r.width, r.height};
    if (!Numbers(v, keys, 4, 4, f, ctx, "a rectangle")) return false;
    r = {f[0], f[1], f[2], f[3]};
    return true;
}

bool ReadColor(const TypeDesc&, void* p, const Value& v, LoadContext& ctx) {
    auto& c = As<Color>(p);
    if (v.kind == Value::Kind::String) {
        // "#RRGGBB" or "#RRGGBBAA", 8-bit channels
        const std::string& s = v.text;
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float ch[4] = {1, 1, 1, 1};
            bool ok = true;
            // Each pass takes one pair of digits as channel i / 2. For "#FF8000" i is 0, 2 and 4,
            // giving 255, 128 and 0, which become 1, about 0.502 and 0; alpha keeps its preset 1.
            // A bad digit leads to the error below.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0)
                    ok = false;
                else
                    ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                c = {ch[0], ch[1], ch[2], ch[3]};
                return true;
            }
        }
        ctx.Error(v.line, "expected a colour like \"#RRGGBB\" or \"#RRGGBBAA\", got " + v.ToString());
        return false;
    }
    static const char* const keys[] = {"r", "g", "b", "a"};
    float f[4] = {c.r, c.g, c.b, c.a};
    // A list of three is opaque, whatever alpha was stored before.
    if (v.kind == Value::Kind::List && v.items.size() == 3) f[3] = 1;
    if (!Numbers(v, keys, 4, 3, f, ctx, "a colour")) return false;
    // Channels above 1 are 8-bit values (0..255).
    bool eightBit = false;
    for (float x : f)
        eightBit |= x > 1.0f;
    // One channel above 1 marks the list as 8-bit: [255, 128, 0] becomes 1, about 0.502 and 0. Its
    // alpha was not in the list and is already 1, so it is not divided. [1, 1, 1] has no channel
    // above 1 and stays full white.
    if (eightBit)
        for (std::size_t i = 0; i < 4; ++i)
            if (!(v.kind == Value::Kind::List && i >= v.items.size())) f[i] /= 255.0f;
    c = {f[0], f[1], f[2], f[3]};
    return true;
}

// Names must match exactly, case included; an unknown one is reported together with the valid
// members.
bool ReadEnum(const TypeDesc& d, void* p, const Value& v, LoadContext& ctx) {
    if (v.kind == Value::Kind::String) {
        for (auto& [n, value] : d.enumerators)
            if (n == v.text) {
                As<int>(p) = static_cast<int>(value);
                return true;
            }
        std::string names;
        for (auto& [n, value] : d.enumerators)
            names += (names.empty() ? "" : ", ") + n;
        ctx.Error(v.line, "\"" + v.text + "\" is not a member of " + d.name + " (members: " + names + ")");
        return false;
    }
    if (v.kind == Value::Kind::Int) {
        As<int>(p) = static_cast<int>(v.integer);
        return true;
    }
    ctx.Error(v.line, "expected a member of " + d.name + ", got " + v.ToString());
    return false;
}

bool ReadRef(const TypeDesc& d, void* p, const Value& v, LoadContext& ctx) {
    if (v.kind == Value::Kind::Null) {
        d.setRef(p, {});
        return true;
    }
    if (v.kind == Value::Kind::ObjectRef) {
        d.setRef(p, v.object);
        return true;
    }
    if (v.kind == Value::Kind::String) {
        // The context gets the slot and its descriptor and sets the reference itself, at once or
        // later, so the slot must not move until then. The true returned here means only that the
        // path was handed over, not that an object was found.
        ctx.DeferReference(p, &d, v.text, v.line);
        return true;
    }
    ctx.Error(v.line,
              "expected a reference (a path such as /Canvas/Panel or ./Child#Type), got " + v.ToString());
    return false;
}

bool ReadList(const TypeDesc& d, void* p, const Value& v, LoadContext& ctx) {
    if (v.kind == Value::Kind::Null) {
        d.resize(p, 0);
        return true;
    }
    if (v.kind != Value::Kind::List) {
        ctx.Error(v.line, "expected a list, got " + v.ToString());
        return false;
    }
    // A fixed-length list may be given fewer items than it holds; the remaining ones keep their
    // values.
    if (d.fixedLength && v.items.size() > d.fixedLength) {
        ctx.Error(v.line, "expected at most " + std::to_string(d.fixedLength) + " items, got " +
                              std::to_string(v.items.size()));
        return false;
    }
    // Sized once before any item is read, because growing during the loop could move items whose
    // addresses deferred references hold.
    if (!d.fixedLength) d.resize(p, v.items.size());
    bool ok = true;
    for (std::size_t i = 0; i < v.items.size(); ++i) {
        // `where` records the path to the value being read, an index for a list and a field for a
        // record, so each push needs its pop. `&=` lets the loop go on after a bad item, so one
        // pass reports them all.
        ctx.where.push_back({i, nullptr});
        ok &= FromValue(*d.element, d.at(p, i), v.items[i], ctx);
        ctx.where.pop_back();
    }
    return ok;
}

bool ReadRecord(const TypeDesc& d, void* p, const Value& v, LoadContext& ctx) {
    const TypeInfo* info = d.Record();
    if (!info) {
        ctx.Error(v.line, "record type is not registered");
        return false;
    }
    if (v.kind != Value::Kind::Map) {
        ctx.Error(v.line, "expected fields of " + info->name + ", got " + v.ToString());
        return false;
    }
    bool ok = true;
    for (auto& [k, item] : v.entries) {
        const FieldInfo* f = info->FindField(k);
        // A field not open to designers is reported as if it did not exist. Fields the map leaves
        // out keep their current values.
        if (!f || !f->designer) {
            ctx.Error(item.line ? item.line : v.line, info->name + " has no field \"" + k + "\"");
            ok = false;
            continue;
        }
        ctx.where.push_back({0, f});
        ok &= FromValue(*f->type, f->address(p), item, ctx);
        ctx.where.pop_back();
    }
    return ok;
}

bool ReadAsset(const TypeDesc& d, void* p, const Value& v, LoadContext& ctx) {
    if (v.kind == Value::Kind::Null) {
        d.setAsset(p, nullptr);
        return true;
    }
    if (v.kind != Value::Kind::String) {
        ctx.Error(v.line, "expected the path of a " + d.assetKind + ", got " + v.ToString());
        return false;
    }
    auto asset = ctx.LoadAsset(d.assetKind, v.text, v.line);
    // A failed load keeps the asset that was set before.
    if (!asset) return false;
    d.setAsset(p, std::move(asset));
    return true;
}

bool ReadAny(const TypeDesc&, void* p, const Value& v, LoadContext&) {
    As<Value>(p) = v;
    return true;
}

constexpr std::size_t K(TypeDesc::Kind kind) {
    return static_cast<std::size_t>(kind);
}

// Indexed by kind.
constexpr auto kReaders = [] {
    using Kind = TypeDesc::Kind;
    // Kind::Any has to stay the last kind, as it sets the array's size. A kind without a line
    // below keeps a null entry, which the static_assert turns into a build error.
    std::array<TypeDesc::Reader, K(Kind::Any) + 1> r{};
    r[K(Kind::Bool)] = ReadBool;
    r[K(Kind::Int)] = ReadInt;
    r[K(Kind::Float)] = ReadFloat;
    r[K(Kind::String)] = ReadString;
    r[K(Kind::Vector2)] = ReadVector2;
    r[K(Kind::Vector3)] = ReadVector3;
    r[K(Kind::Color)] = ReadColor;
    r[K(Kind::Rect)] = ReadRect;
    r[K(Kind::Enum)] = ReadEnum;
    r[K(Kind::Ref)] = ReadRef;
    r[K(Kind::List)] = ReadList;
    r[K(Kind::Record)] = ReadRecord;
    r[K(Kind::Asset)] = ReadAsset;
    r[K(Kind::Any)] = ReadAny;
    return r;
}();
static_assert(std::find(kReaders.begin(), kReaders.end(), nullptr) == kReaders.end(),
              "a reader for every kind of value");

} // namespace

TypeDesc::Reader detail::ReaderFor(TypeDesc::Kind kind) {
    return kReaders[K(kind)];
}

// `p` must be storage of the type that `d` describes, as the readers cast it unchecked. A false
// result can leave a list or record partly filled.
bool FromValue(const TypeDesc& d, void* p, const Value& v, LoadContext& ctx) {
    return d.read(d, p, v, ctx);
}

// Rewrites in place the references whose id is in the table, going down through lists and records.
// Other ids stay: if the table maps 12 to 40, a reference to 12 becomes 40 and one to 15 remains.
void Remap(const TypeDesc& d, void* p, const RemapTable& table) {
    switch (d.kind) {
    case TypeDesc::Kind::Ref: {
        auto it = table.find(d.getRef(p));
        if (it != table.end()) d.setRef(p, it->second);
        return;
    }
    case TypeDesc::Kind::List: {
        if (d.element->kind != TypeDesc::Kind::Ref && d.element->kind != TypeDesc::Kind::List &&
            d.element->kind != TypeDesc::Kind::Record)
            return;
        std::size_t n = d.size(p);
        for (std::size_t i = 0; i < n; ++i)
            Remap(*d.element, d.at(p, i), table);
        return;
    }
    case TypeDesc::Kind::Record:
        if (const TypeInfo* info = d.Record())
            info->ForEachField([&](const FieldInfo& f) { Remap(*f.type, f.address(p), table); });
        return;
    default:
        return;
    }
}

namespace {

// Resolves references in a method argument at call time, against the live world.
class CallContext final : public LoadContext {
public:
    explicit CallContext(Component& self) : self(self) {}
    // Keeps the first message only, and MakeArgument takes a non-empty `error` as failure. The
    // line number is dropped, since a call has none to report.
    void Error(int, std::string message) override {
        if (error.empty()) error = std::move(message);
    }
    void DeferReference(void* slot, const TypeDesc* desc, std::string path, int) override {
        Node* base = self.GetNode();
        Node* node = nullptr;
        // "/Canvas/Panel#Button" splits into the node path "/Canvas/Panel" and the component type
        // "Button"; without '#' substr takes the whole path. A leading slash searches from the
        // engine, other paths from the component's own node.
        std::string nodePath = path.substr(0, path.find('#'));
        if (!nodePath.empty() && nodePath[0] == '/') {
            if (base && base->GetEngine()) node = base->GetEngine()->Find(nodePath);
        } else if (base) {
            node = base->Find(nodePath);
        }
        Object* target = node;
        if (node && path.find('#') != std::string::npos)
            target = node->GetComponentByTypeName(path.substr(path.find('#') + 1));
        // Null needs its own test, because RefAccepts takes null as an empty reference.
        if (!target || !RefAccepts(*desc, target)) {
            Error(0, "no object at \"" + path + "\" for the argument");
            return;
        }
        desc->setRef(slot, target->GetInstanceId());
    }
    std::shared_ptr<void> LoadAsset(std::string_view kind, const std::string& path, int) override {
        Error(0, "an asset (" + std::string(kind) + " \"" + path + "\") cannot be a call argument");
        return nullptr;
    }
    Component& self;
    std::string error;
};

} // namespace

namespace {

// The method's argument made from `argument`; null with `error` set when it does not fit.
std::shared_ptr<void> MakeArgument(Component& target, const MethodInfo& method, const Value& argument,
                                   std::string* error) {
    std::shared_ptr<void> storage = method.makeArg();
    CallContext ctx(target);
    // A null argument leaves the storage as makeArg made it. For a reference null is a value of
    // its own, which ReadRef stores as an empty one. Failure is judged by the recorded error, not
    // by FromValue's result.
    if (!argument.IsNull() || method.argument->kind == TypeDesc::Kind::Ref)
        FromValue(*method.argument, storage.get(), argument, ctx);
    if (!ctx.error.empty()) {
        if (error) *error = method.name + ": " + ctx.error;
        return nullptr;
    }
    return storage;
}

} // namespace

// The method is not called when its argument does not fit, and one without a parameter ignores
// `argument`. The shared_ptr held here keeps the argument alive through the call.
bool InvokeMethod(Component& target, const MethodInfo& method, const Value& argument, std::string* error) {
    if (!method.argument) {
        method.call(TypeInfo::Storage(&target), nullptr);
        return true;
    }
    std::shared_ptr<void> storage = MakeArgument(target, method, argument, error);
    if (!storage) return false;
    method.call(TypeInfo::Storage(&target), storage.get());
    return true;
}

// A trial run: builds the argument as InvokeMethod does, then discards it without calling the
// method.
bool ArgumentFits(Component& target, const MethodInfo& method, const Value& argument, std::string* error) {
    // A reference names a node of the running screen, which a file checked on its own lacks.
    if (!method.argument || method.argument->kind == TypeDesc::Kind::Ref) return true;
    return MakeArgument(target, method, argument, error) != nullptr;
}

bool RefAccepts(const TypeDesc& d, Object* target) {
    if (!target) return true;
    if (d.refToNode) return dynamic_cast<Node*>(target) != nullptr;
    auto* c = dynamic_cast<Component*>(target);
    if (!c) return false;
    const TypeInfo* wanted = TypeRegistry::Find(d.refTarget);
    // If Component itself has no registered TypeInfo, a reference to it still takes any component.
    // Any other unregistered target type accepts none.
    if (!wanted) return d.refTarget == std::type_index(typeid(Component));
    return c->GetTypeInfo() && c->GetTypeInfo()->IsA(wanted);
}

} // namespace kami
