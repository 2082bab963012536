#pragma once

#include "platform/nrbf/Graph.h"

#include <memory>
#include <string>

namespace kami::nrbf {

// Writes a graph as one stream, the way the original platform's serializer lays it out: object
// ids from one counter in order of first encounter, objects written breadth-first in id order,
// strings and value-type records written in place (the latter with negative ids), the first
// instance of a class carrying its metadata and later ones referring to it, a library record just
// before the first record that needs it, and nulls in arrays collapsed into runs.
class Writer final {
public:
    // False when the graph cannot be written as it is (a value that does not match its declared
    // member type, a record written in place inside itself); `error` says why.
    [[nodiscard]] static bool Write(const std::shared_ptr<Object>& root, std::string& out,
                                    std::string* error = nullptr);
};

} // namespace kami::nrbf
