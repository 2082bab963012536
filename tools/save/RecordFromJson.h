#pragma once

#include "platform/nrbf/Graph.h"
#include "platform/nrbf/GraphBuilder.h"
#include "tools/save/JsonValue.h"

#include <memory>
#include <string>
#include <vector>

namespace kami::save {

// The graph of a record written as canonical JSON. The members of each record are those the JSON
// names, in the JSON's order (so an older record with fewer members comes back as it was); their
// shapes come from `schema`, whose first class is the root's. Fails, with the member's path, on
// a member the schema does not know or a value of the wrong shape.
[[nodiscard]] std::shared_ptr<nrbf::Object>
RecordFromJson(const JsonValue& json, const std::vector<nrbf::ClassSpec>& schema, std::string& error);

} // namespace kami::save
