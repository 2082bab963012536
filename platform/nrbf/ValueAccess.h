#pragma once

#include "platform/nrbf/DateTime.h"
#include "platform/nrbf/Graph.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Reading the values of a graph back into plain types. Each function returns false when the value
// has another shape; arrays and lists come back as nullopt when the value is null. Any array form
// the stream may use for the shape is accepted.
namespace kami::nrbf {

[[nodiscard]] bool AsBool(const Value& v, bool& out);
[[nodiscard]] bool AsInt32(const Value& v, std::int32_t& out);
[[nodiscard]] bool AsDateTime(const Value& v, kami::DateTime& out);
[[nodiscard]] bool AsTimeSpan(const Value& v, kami::TimeSpan& out);
[[nodiscard]] bool AsBoolArray(const Value& v, std::optional<std::vector<bool>>& out);
[[nodiscard]] bool AsInt32Array(const Value& v, std::optional<std::vector<std::int32_t>>& out);
[[nodiscard]] bool AsStringArray(const Value& v, std::optional<std::vector<std::optional<std::string>>>& out);
// Elements are class records or null.
[[nodiscard]] bool AsRecordArray(const Value& v, std::optional<std::vector<std::shared_ptr<Object>>>& out);
// A generic list (members `_items` and `_size`) of 32-bit enumeration values or integers.
[[nodiscard]] bool AsEnumList(const Value& v, std::optional<std::vector<std::int32_t>>& out);
// The value of a boxed enumeration record (one member `value__`), or of a plain Int32.
[[nodiscard]] bool AsEnumValue(const Value& v, std::int32_t& out);
// A short name of the value's shape, for messages.
[[nodiscard]] std::string DescribeValue(const Value& v);

} // namespace kami::nrbf
