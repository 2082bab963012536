/*
 * Turns values of a parsed graph into plain C++ types, checking the shape before it trusts the
 * bits. Scalar readers demand an exact kind and primitive type, with no widening. Array readers
 * fill a local vector and move it to the output only after the last element has passed, so a
 * refused array leaves the output as it was. The enumeration readers build on the scalar ones: a
 * list takes its count through AsInt32 and its elements through AsEnumValue.
 */
#include "platform/nrbf/ValueAccess.h"

namespace kami::nrbf {
namespace {

// The pointer is borrowed from the value, so it is valid only while the value keeps its object.
// Null covers primitives, unresolved references and objects that are not arrays.
const Object* ArrayOf(const Value& v) {
    if (v.kind != Value::Kind::Object || !v.object || !v.object->IsArray()) return nullptr;
    return v.object.get();
}

// Primitives can sit in two array forms, and both keep their type in `elementType.primitive`.
// Matching it once for the whole array is what lets PrimitiveArray read the bits without testing
// each element.
bool PrimitiveElements(const Object& a, PrimitiveType type) {
    if (a.kind == Object::Kind::PrimitiveArray ||
        (a.kind == Object::Kind::BinaryArray && a.elementType.binaryType == BinaryType::Primitive))
        return a.elementType.primitive == type;
    return false;
}

template <class T, class Get>
bool PrimitiveArray(const Value& v, PrimitiveType type, std::optional<std::vector<T>>& out, Get get) {
    // A null value and an empty array stay distinct: the first gives nullopt, the second an
    // engaged, empty vector.
    if (v.IsNull()) {
        out.reset();
        return true;
    }
    const Object* a = ArrayOf(v);
    if (!a || !PrimitiveElements(*a, type)) return false;
    std::vector<T> items;
    items.reserve(a->values.size());
    for (const Value& e : a->values)
        items.push_back(get(e));
    out = std::move(items);
    return true;
}

} // namespace

bool AsBool(const Value& v, bool& out) {
    if (v.kind != Value::Kind::Primitive || v.type != PrimitiveType::Boolean) return false;
    out = v.bits != 0;
    return true;
}

bool AsInt32(const Value& v, std::int32_t& out) {
    if (v.kind != Value::Kind::Primitive || v.type != PrimitiveType::Int32) return false;
    // Only the low 32 bits count, reinterpreted as signed: 0xFFFFFFFF becomes -1.
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.bits));
    return true;
}

bool AsDateTime(const Value& v, kami::DateTime& out) {
    if (v.kind != Value::Kind::Primitive || v.type != PrimitiveType::DateTime) return false;
    out = kami::DateTime::FromBinary(v.bits);
    return true;
}

bool AsTimeSpan(const Value& v, kami::TimeSpan& out) {
    if (v.kind != Value::Kind::Primitive || v.type != PrimitiveType::TimeSpan) return false;
    out.ticks = static_cast<std::int64_t>(v.bits);
    return true;
}

bool AsBoolArray(const Value& v, std::optional<std::vector<bool>>& out) {
    return PrimitiveArray<bool>(v, PrimitiveType::Boolean, out, [](const Value& e) { return e.bits != 0; });
}

bool AsInt32Array(const Value& v, std::optional<std::vector<std::int32_t>>& out) {
    return PrimitiveArray<std::int32_t>(v, PrimitiveType::Int32, out, [](const Value& e) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(e.bits));
    });
}

bool AsStringArray(const Value& v, std::optional<std::vector<std::optional<std::string>>>& out) {
    if (v.IsNull()) {
        out.reset();
        return true;
    }
    const Object* a = ArrayOf(v);
    // Primitive arrays are refused up front because an empty one has no element to fail the test
    // below and would pass as an empty string array.
    if (!a || a->kind == Object::Kind::PrimitiveArray ||
        (a->kind == Object::Kind::BinaryArray && a->elementType.binaryType == BinaryType::Primitive))
        return false;
    std::vector<std::optional<std::string>> items;
    items.reserve(a->values.size());
    for (const Value& e : a->values) {
        if (e.IsNull()) {
            // A null string becomes nullopt, which keeps it apart from an empty string and keeps
            // later indexes in step.
            items.emplace_back();
        } else if (e.kind == Value::Kind::Object && e.object && e.object->kind == Object::Kind::String) {
            items.emplace_back(e.object->text);
        } else {
            return false;
        }
    }
    out = std::move(items);
    return true;
}

bool AsRecordArray(const Value& v, std::optional<std::vector<std::shared_ptr<Object>>>& out) {
    if (v.IsNull()) {
        out.reset();
        return true;
    }
    const Object* a = ArrayOf(v);
    if (!a || (a->kind != Object::Kind::BinaryArray && a->kind != Object::Kind::ObjectArray)) return false;
    std::vector<std::shared_ptr<Object>> items;
    items.reserve(a->values.size());
    for (const Value& e : a->values) {
        if (e.IsNull()) {
            items.emplace_back();
        } else if (e.kind == Value::Kind::Object && e.object && e.object->kind == Object::Kind::Class) {
            // The result shares ownership with the graph, so the records outlive the array they
            // came from.
            items.push_back(e.object);
        } else {
            return false;
        }
    }
    out = std::move(items);
    return true;
}

bool AsEnumValue(const Value& v, std::int32_t& out) {
    if (AsInt32(v, out)) return true;
    if (v.kind != Value::Kind::Object || !v.object || v.object->kind != Object::Kind::Class) return false;
    const Object& box = *v.object;
    // The size test comes first so that index 0 exists; it relies on the layout having one name
    // for each value.
    if (box.values.size() != 1 || box.layout->memberNames[0] != "value__") return false;
    return AsInt32(box.values[0], out);
}

bool AsEnumList(const Value& v, std::optional<std::vector<std::int32_t>>& out) {
    if (v.IsNull()) {
        out.reset();
        return true;
    }
    if (v.kind != Value::Kind::Object || !v.object || v.object->kind != Object::Kind::Class) return false;
    const Value* items = v.object->Member("_items");
    const Value* size = v.object->Member("_size");
    std::int32_t n = 0;
    // A negative count must be refused before the cast to an unsigned size below.
    if (!items || !size || !AsInt32(*size, n) || n < 0) return false;
    std::vector<std::int32_t> values;
    // The backing array may be longer than the list: with `_size` 3 and four items, the fourth is
    // ignored, while `_size` 5 is refused. With a count of zero the shape of `_items` is not
    // examined, so a null there still gives an empty list.
    if (n > 0) {
        const Object* a = ArrayOf(*items);
        if (!a || static_cast<std::size_t>(n) > a->values.size()) return false;
        values.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            std::int32_t e = 0;
            if (!AsEnumValue(a->values[static_cast<std::size_t>(i)], e)) return false;
            values.push_back(e);
        }
    }
    out = std::move(values);
    return true;
}

std::string DescribeValue(const Value& v) {
    switch (v.kind) {
    case Value::Kind::Null:
        return "null";
    case Value::Kind::Primitive:
        return "primitive of type " + std::to_string(static_cast<int>(v.type));
    case Value::Kind::Object:
        break;
    }
    if (!v.object) return "unresolved reference";
    switch (v.object->kind) {
    case Object::Kind::Class:
        return "record " + v.object->layout->name;
    case Object::Kind::String:
        return "string";
    case Object::Kind::PrimitiveArray:
        return "array of primitives of type " +
               std::to_string(static_cast<int>(v.object->elementType.primitive));
    case Object::Kind::StringArray:
        return "array of strings";
    // Binary arrays land here too, whatever their element type.
    default:
        return "array of objects";
    }
}

} // namespace kami::nrbf
