/*
 * Builds tagged values, prints them and compares them tolerantly. Each factory starts from a null
 * value and fills the kind plus the members that kind uses, leaving the rest at their defaults.
 * Printing and comparing both choose by kind and recurse through lists and maps, so nested values
 * follow the same rules as outer ones.
 */
#include "platform/engine/Value.h"

#include <cmath>
#include <cstdio>

namespace kami {

Value Value::Bool(bool b) {
    Value v;
    v.kind = Kind::Bool;
    v.boolean = b;
    return v;
}
Value Value::Int(std::int64_t i) {
    Value v;
    v.kind = Kind::Int;
    v.integer = i;
    return v;
}
Value Value::Float(double f) {
    Value v;
    v.kind = Kind::Float;
    v.real = f;
    return v;
}
Value Value::String(std::string s) {
    Value v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return v;
}
Value Value::Enum(std::string name, std::int64_t number) {
    // The kind stays String, so a member compares with plain text by its name; the number beside
    // it counts only against a numeric value.
    Value v = String(std::move(name));
    v.integer = number;
    v.isEnum = true;
    return v;
}
Value Value::List(std::vector<Value> items) {
    Value v;
    v.kind = Kind::List;
    v.items = std::move(items);
    return v;
}
Value Value::Map(std::vector<std::pair<std::string, Value>> entries) {
    Value v;
    v.kind = Kind::Map;
    v.entries = std::move(entries);
    return v;
}
Value Value::Object(ObjectId id) {
    Value v;
    v.kind = Kind::ObjectRef;
    v.object = id;
    return v;
}

const Value* Value::Find(std::string_view key) const {
    // Scans in stored order, so the first of two equal keys wins. The result points into `entries`
    // and lasts only until that vector changes.
    for (auto& [k, v] : entries)
        if (k == key) return &v;
    return nullptr;
}

std::string Value::ToString() const {
    switch (kind) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return boolean ? "true" : "false";
    case Kind::Int:
        return std::to_string(integer);
    case Kind::Float: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", real);
        return buf;
    }
    case Kind::String:
        return isEnum ? text : "\"" + text + "\"";
    case Kind::ObjectRef:
        return object.IsNull() ? "null" : "<object>";
    case Kind::List: {
        std::string s = "[";
        for (std::size_t i = 0; i < items.size(); ++i)
            s += (i ? ", " : "") + items[i].ToString();
        return s + "]";
    }
    case Kind::Map: {
        std::string s = "{";
        for (std::size_t i = 0; i < entries.size(); ++i)
            s += (i ? ", " : "") + entries[i].first + ": " + entries[i].second.ToString();
        return s + "}";
    }
    }
    return "?";
}

bool Value::LooseEquals(const Value& o) const {
    // Has to come before the kind check, which would reject a String against an Int. No tolerance
    // here: a member numbered 2 equals 2 and 2.0 but not 2.00001.
    if (isEnum && o.IsNumber()) return static_cast<double>(integer) == o.AsNumber();
    if (o.isEnum && IsNumber()) return o.LooseEquals(*this);
    if (IsNumber() && o.IsNumber()) {
        double a = AsNumber(), b = o.AsNumber();
        // The tolerance grows with the larger magnitude but never drops below 1e-4: 1000 and
        // 1000.05 are equal (0.1 allowed), 1 and 1.05 are not.
        return a == b || std::fabs(a - b) <= 1e-4 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
    }
    // A reference whose object no longer resolves equals null too, not just an empty one.
    if (kind == Kind::ObjectRef && o.kind == Kind::Null)
        return object.IsNull() || !ObjectTable::Resolve(object);
    if (o.kind == Kind::ObjectRef && kind == Kind::Null) return o.LooseEquals(*this);
    if (kind != o.kind) return false;
    switch (kind) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return boolean == o.boolean;
    case Kind::String:
        return text == o.text;
    case Kind::ObjectRef:
        return ObjectTable::Resolve(object) == ObjectTable::Resolve(o.object);
    case Kind::List:
        if (items.size() != o.items.size()) return false;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!items[i].LooseEquals(o.items[i])) return false;
        return true;
    case Kind::Map:
        if (entries.size() != o.entries.size()) return false;
        for (auto& [k, v] : entries) {
            const Value* w = o.Find(k);
            if (!w || !v.LooseEquals(*w)) return false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace kami
