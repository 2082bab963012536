/*
 * Builds records, arrays and enumeration lists as graph objects, together with the type
 * declarations a writer needs. NewRecord and EnumList both get their class layouts from Layout,
 * which hands out one shared instance per distinct shape, so records of the same class point to
 * the same layout. The builder's three maps hold that shared state: layouts by class name, member
 * lists already translated, and the empty item array of each enumeration. Callers create a record
 * first and then replace its default values by member name or position.
 */
#include "platform/nrbf/GraphBuilder.h"

#include <algorithm>

namespace kami::nrbf {
namespace {

std::shared_ptr<Object> NewArray(Object::Kind kind, PrimitiveType primitive) {
    auto obj = std::make_shared<Object>();
    obj->kind = kind;
    obj->elementType.binaryType = BinaryType::Primitive;
    obj->elementType.primitive = primitive;
    return obj;
}

// The library name sits inside the type argument: Mood in library Lib gives a name ending in
// [[Mood, Lib]].
std::string ListClassName(const std::string& enumType, const std::string& library) {
    return "System.Collections.Generic.List`1[[" + enumType + ", " + library + "]]";
}

} // namespace

// The pointer goes into the members vector, so it is valid only until that vector changes.
const MemberSpec* ClassSpec::Find(std::string_view member) const {
    for (const MemberSpec& m : members)
        if (m.name == member) return &m;
    return nullptr;
}

// Returns an existing layout when member names, types and the system flag all match, in order;
// otherwise it adds one. The callers here pass the builder's own library, so lib takes no part in
// the match. Sharing matters because the layout pointer is what ties instances of a class
// together.
std::shared_ptr<const ClassLayout> GraphBuilder::Layout(const std::string& name,
                                                        std::vector<std::string> memberNames,
                                                        std::vector<MemberType> types, bool system,
                                                        const std::string& lib) {
    auto& candidates = layouts[name];
    for (const auto& l : candidates)
        if (l->memberNames == memberNames && l->memberTypes == types && l->system == system) return l;
    auto layout = std::make_shared<ClassLayout>();
    layout->name = name;
    layout->libraryName = system ? std::string() : lib;
    layout->system = system;
    layout->memberNames = std::move(memberNames);
    layout->memberTypes = std::move(types);
    candidates.push_back(layout);
    return layout;
}

MemberType GraphBuilder::TypeOf(const MemberSpec& spec) const {
    MemberType t;
    switch (spec.kind) {
    case MemberKind::Bool:
        t.binaryType = BinaryType::Primitive;
        t.primitive = PrimitiveType::Boolean;
        break;
    case MemberKind::Int32:
        t.binaryType = BinaryType::Primitive;
        t.primitive = PrimitiveType::Int32;
        break;
    case MemberKind::DateTime:
        t.binaryType = BinaryType::Primitive;
        t.primitive = PrimitiveType::DateTime;
        break;
    case MemberKind::TimeSpan:
        t.binaryType = BinaryType::Primitive;
        t.primitive = PrimitiveType::TimeSpan;
        break;
    case MemberKind::BoolArray:
        t.binaryType = BinaryType::PrimitiveArray;
        t.primitive = PrimitiveType::Boolean;
        break;
    case MemberKind::Int32Array:
        t.binaryType = BinaryType::PrimitiveArray;
        t.primitive = PrimitiveType::Int32;
        break;
    case MemberKind::StringArray:
        t.binaryType = BinaryType::StringArray;
        break;
    case MemberKind::RecordArray:
        // The declared type of the member is the array class, so typeName Item becomes Item[]. The
        // array object itself names the bare element class, as RecordArray sets it.
        t.binaryType = BinaryType::Class;
        t.className = spec.typeName + "[]";
        t.libraryName = library;
        break;
    case MemberKind::EnumList:
        // The list is a system class, so libraryName stays empty; the enumeration's library
        // appears only within the class name.
        t.binaryType = BinaryType::SystemClass;
        t.className = ListClassName(spec.typeName, library);
        break;
    }
    return t;
}

std::shared_ptr<Object> GraphBuilder::NewRecord(const std::string& className,
                                                std::span<const MemberSpec> members) {
    auto obj = std::make_shared<Object>();
    obj->kind = Object::Kind::Class;
    // Records of one class usually share their member list: find its layout without building it.
    auto& known = recordLayouts[className];
    for (const RecordLayout& r : known) {
        // The four-iterator form also compares lengths, so a member list that is only a prefix of
        // a known one does not match.
        if (std::equal(r.members.begin(), r.members.end(), members.begin(), members.end())) {
            obj->layout = r.layout;
            break;
        }
    }
    if (!obj->layout) {
        std::vector<std::string> names;
        std::vector<MemberType> types;
        for (const MemberSpec& m : members) {
            names.push_back(m.name);
            types.push_back(TypeOf(m));
        }
        obj->layout = Layout(className, std::move(names), std::move(types), false, library);
        // The specs are copied because the span belongs to the caller and may be gone by the next
        // call.
        known.push_back({std::vector<MemberSpec>(members.begin(), members.end()), obj->layout});
    }
    obj->values.reserve(members.size());
    // One value per member, in the same order as the layout, since Object::Member uses the
    // layout's index on this vector.
    for (const MemberSpec& m : members) {
        switch (m.kind) {
        case MemberKind::Bool:
            obj->values.push_back(Bool(false));
            break;
        case MemberKind::Int32:
            obj->values.push_back(Int32(0));
            break;
        case MemberKind::DateTime:
            obj->values.push_back(Date({}));
            break;
        case MemberKind::TimeSpan:
            obj->values.push_back(Span({}));
            break;
        // Arrays, strings arrays and lists start as null until the caller sets them.
        default:
            obj->values.push_back(Value::Null());
            break;
        }
    }
    return obj;
}

Value GraphBuilder::BoolArray(const std::vector<bool>& values) {
    auto obj = NewArray(Object::Kind::PrimitiveArray, PrimitiveType::Boolean);
    obj->values.reserve(values.size());
    for (bool b : values)
        obj->values.push_back(Bool(b));
    return Value::Of(std::move(obj));
}

Value GraphBuilder::Int32Array(std::span<const std::int32_t> values) {
    auto obj = NewArray(Object::Kind::PrimitiveArray, PrimitiveType::Int32);
    obj->values.reserve(values.size());
    for (std::int32_t i : values)
        obj->values.push_back(Int32(i));
    return Value::Of(std::move(obj));
}

Value GraphBuilder::StringArray(std::span<const std::optional<std::string>> values) {
    auto obj = std::make_shared<Object>();
    obj->kind = Object::Kind::StringArray;
    obj->values.reserve(values.size());
    for (const auto& s : values) {
        // A missing string becomes a null element, while an empty one becomes a String object with
        // empty text. Each present string gets its own object, even when texts are equal.
        if (!s) {
            obj->values.push_back(Value::Null());
            continue;
        }
        auto str = std::make_shared<Object>();
        str->kind = Object::Kind::String;
        str->text = *s;
        obj->values.push_back(Value::Of(std::move(str)));
    }
    return Value::Of(std::move(obj));
}

Value GraphBuilder::RecordArray(const std::string& elementClass, const std::string& library,
                                std::vector<Value> elements) {
    auto obj = std::make_shared<Object>();
    obj->kind = Object::Kind::BinaryArray;
    obj->elementType.binaryType = BinaryType::Class;
    obj->elementType.className = elementClass;
    obj->elementType.libraryName = library;
    obj->values = std::move(elements);
    return Value::Of(std::move(obj));
}

// Builds the list as a record of three members: an item array padded to its capacity, the number
// of real items, and the version.
Value GraphBuilder::EnumList(const std::string& enumType, std::span<const std::int32_t> values) {
    auto items = [&]() -> std::shared_ptr<Object> {
        auto make = [&] {
            auto a = std::make_shared<Object>();
            a->kind = Object::Kind::BinaryArray;
            a->elementType.binaryType = BinaryType::Class;
            a->elementType.className = enumType;
            a->elementType.libraryName = library;
            return a;
        };
        if (values.empty()) {
            // Lists of this enumeration that are empty all point to this one object, so a change
            // made through one of them shows in the others.
            auto& shared = emptyItems[enumType];
            if (!shared) shared = make();
            return shared;
        }
        auto a = make();
        // Doubles from 4 until the values fit: 4 values keep 4, 5 give 8, 9 give 16.
        std::size_t capacity = 4;
        while (capacity < values.size())
            capacity *= 2;
        auto boxLayout =
            Layout(enumType, {"value__"}, {TypeOf({"value__", MemberKind::Int32, {}})}, false, library);
        a->values.reserve(capacity);
        for (std::size_t i = 0; i < capacity; ++i) {
            auto box = std::make_shared<Object>();
            box->kind = Object::Kind::Class;
            // Each item is a value-type record with a single value__ member, written in place
            // rather than referenced.
            box->inlineValue = true;
            box->layout = boxLayout;
            // Slots past the last value hold zero: 5 values in a capacity of 8 leave three zero
            // items at the end.
            box->values.push_back(Int32(i < values.size() ? values[i] : 0));
            a->values.push_back(Value::Of(std::move(box)));
        }
        return a;
    }();
    MemberSpec itemsSpec{"_items", MemberKind::RecordArray, enumType};
    auto list = std::make_shared<Object>();
    list->kind = Object::Kind::Class;
    list->layout = Layout(ListClassName(enumType, library), {"_items", "_size", "_version"},
                          {TypeOf(itemsSpec), TypeOf({"_size", MemberKind::Int32, {}}),
                           TypeOf({"_version", MemberKind::Int32, {}})},
                          true, library);
    // The size is the count of real values, not the padded length of the item array; readers need
    // it to tell zero items from padding.
    std::int32_t size = static_cast<std::int32_t>(values.size());
    list->values = {Value::Of(std::move(items)), Int32(size), Int32(size)};
    return Value::Of(std::move(list));
}

} // namespace kami::nrbf
