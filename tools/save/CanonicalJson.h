#pragma once

#include "platform/nrbf/Graph.h"

#include <string>

namespace kami::save {

// The record as canonical JSON: each record an object with its members in stream order; int and
// bool arrays as arrays; null as null; a date-time as {"ticks": N, "kind": K}; a time span as its
// ticks; a generic list as the array of its first _size values; a boxed enumeration as its value.
// 2-space indentation, arrays of scalars on one line with ", " between elements, a final LF.
[[nodiscard]] std::string CanonicalJson(const nrbf::Object& root);

} // namespace kami::save
