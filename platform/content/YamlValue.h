#pragma once

#include "platform/engine/Value.h"

#include <yaml-cpp/yaml.h>

namespace kami {

// The line a YAML node starts on, 1-based (0 when unknown).
[[nodiscard]] int YamlLine(const YAML::Node& node);

// A YAML node as a value, the way every content file of the game reads: quoted scalars are text;
// plain ones are true/false, null (or ~, or nothing), whole numbers, other numbers, else text.
// Every value carries the line it came from.
[[nodiscard]] Value YamlToValue(const YAML::Node& node);

} // namespace kami
