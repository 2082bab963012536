#pragma once

#include "platform/engine/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kami {

// A loosely typed value: what content files give a field, what a scenario reads from one, and
// the argument of a bound method. `line` is where it came from in a content file (0: nowhere).
class Value final {
public:
    enum class Kind { Null, Bool, Int, Float, String, List, Map, ObjectRef };

    Value() = default;
    static Value Bool(bool b);
    static Value Int(std::int64_t i);
    static Value Float(double f);
    static Value String(std::string s);
    // An enumeration member: its name, with its number beside it.
    static Value Enum(std::string name, std::int64_t number);
    static Value List(std::vector<Value> items = {});
    static Value Map(std::vector<std::pair<std::string, Value>> entries = {});
    static Value Object(ObjectId id);

    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> entries;
    ObjectId object;
    int line = 0;
    bool isEnum = false;

    [[nodiscard]] bool IsNull() const { return kind == Kind::Null; }
    [[nodiscard]] bool IsNumber() const { return kind == Kind::Int || kind == Kind::Float; }
    [[nodiscard]] double AsNumber() const { return kind == Kind::Int ? static_cast<double>(integer) : real; }
    [[nodiscard]] const Value* Find(std::string_view key) const;
    // Compact text form for messages: 3, 2.5, "text", [1, 2], {a: 1}, null.
    [[nodiscard]] std::string ToString() const;
    // Loose equality for checks: numbers by value (an enumeration member equals its number or
    // its name), lists element-wise, maps by key.
    [[nodiscard]] bool LooseEquals(const Value& other) const;
};

} // namespace kami
