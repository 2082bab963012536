/*
 * Converts parsed YAML into the engine's Value type, recursing through sequences and maps. Plain
 * scalars are typed by trial, from keywords through integers and decimals to text, and each result
 * is stamped with its source line once its contents are built.
 */
#include "platform/content/YamlValue.h"

#include <charconv>
#include <cstdlib>

namespace kami {
namespace {

Value ScalarValue(const YAML::Node& n) {
    const std::string& s = n.Scalar();
    // yaml-cpp tags quoted scalars "!", so a quoted "5" or "true" stays text.
    if (n.Tag() == "!") return Value::String(s);
    if (s == "true" || s == "True" || s == "yes") return Value::Bool(true);
    if (s == "false" || s == "False" || s == "no") return Value::Bool(false);
    if (s == "null" || s == "~" || s.empty()) return Value();
    std::int64_t i = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
    // The whole text must be consumed: "12" becomes an integer, while "1.5" stops at the dot and
    // falls through to strtod, as does an integer too large for 64 bits.
    if (ec == std::errc{} && p == s.data() + s.size()) return Value::Int(i);
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // strtod also reads "inf", "nan" and hexadecimal; content numbers are plain decimals.
    const bool numeric = end && *end == 0 && s.find_first_of("0123456789") != std::string::npos &&
                         s.find_first_of("nNiIxX") == std::string::npos;
    return numeric ? Value::Float(d) : Value::String(s);
}

} // namespace

int YamlLine(const YAML::Node& n) {
    return n.Mark().line >= 0 ? n.Mark().line + 1 : 0;
}

Value YamlToValue(const YAML::Node& n) {
    Value v;
    switch (n.Type()) {
    case YAML::NodeType::Scalar:
        v = ScalarValue(n);
        break;
    case YAML::NodeType::Sequence:
        v = Value::List();
        for (const auto& item : n)
            v.items.push_back(YamlToValue(item));
        break;
    case YAML::NodeType::Map:
        v = Value::Map();
        for (const auto& kv : n)
            v.entries.emplace_back(kv.first.Scalar(), YamlToValue(kv.second));
        break;
    default:
        break;
    }
    v.line = YamlLine(n);
    return v;
}

} // namespace kami
