#pragma once

#include "platform/nrbf/Graph.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kami::nrbf {

// Bounds that keep a hostile stream from costing more than a save file ever needs.
struct ReadLimits {
    // Longest chain of objects from the root (references and records written in place alike).
    std::size_t maxDepth = 32;
    // Values held in memory (members, array elements, runs of nulls included).
    std::size_t maxValues = std::size_t{1} << 20;
    // Values the graph would expand to when every shared reference is followed, so that a few
    // shared objects cannot make a walk of the graph (a dump, a conversion) explode.
    std::size_t maxExpandedValues = std::size_t{1} << 22;
};

struct ReadResult {
    std::shared_ptr<Object> root; // a class record; null on failure
    std::string error;            // why the stream was refused, with the byte offset

    explicit operator bool() const { return root != nullptr; }
};

// Parses one stream: the header, the records up to the end record, and the references between
// them. Accepts any library name and class records with or without member types. Refuses, with a
// reason: a truncated or malformed stream, lengths that the remaining input cannot hold, references
// to objects that are not there, reference cycles, nesting beyond `maxDepth`, and multi-dimensional
// or offset arrays. Strings are decoded as UTF-8; invalid sequences become U+FFFD.
class Reader final {
public:
    [[nodiscard]] static ReadResult Read(std::string_view bytes, const ReadLimits& limits = {});
};

} // namespace kami::nrbf
