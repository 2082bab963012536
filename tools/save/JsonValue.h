#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kami::save {

struct JsonMember;

// A parsed JSON document. Objects keep their members in the order written, since the order of a
// record's members in the JSON is the order they take in the save file.
struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type = Type::Null;
    bool boolean = false;
    std::string text; // a String's value, or a Number as written
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;

    // A Number that is a whole number within int64 (no fraction, no exponent).
    [[nodiscard]] bool AsInt64(std::int64_t& out) const;
};

struct JsonMember {
    std::string first;
    JsonValue second;
};

// Strict JSON (RFC 8259) in UTF-8, nesting at most 64 deep. On failure `error` names the line.
[[nodiscard]] bool ParseJson(std::string_view text, JsonValue& out, std::string& error);

} // namespace kami::save
