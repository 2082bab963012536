#pragma once

#include "platform/nrbf/DateTime.h"
#include "platform/nrbf/Graph.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kami::nrbf {

// The member shapes the game's record classes use.
enum class MemberKind : std::uint8_t {
    Bool,
    Int32,
    DateTime,
    TimeSpan,
    BoolArray,
    Int32Array,
    StringArray,
    RecordArray, // array of records of class `typeName`
    EnumList,    // generic list of the 32-bit enumeration `typeName`
};

struct MemberSpec {
    std::string name;
    MemberKind kind = MemberKind::Int32;
    std::string typeName;

    bool operator==(const MemberSpec&) const = default;
};

struct ClassSpec {
    std::string name;
    std::vector<MemberSpec> members;
    [[nodiscard]] const MemberSpec* Find(std::string_view member) const;
};

// Builds the graph of the game's records with the layout the original platform gives them, so
// that writing it reproduces that platform's bytes: one layout per class, records referenced
// from arrays, lists with a capacity that grows 0, 4, 8, 16 and a version equal to their size,
// and one shared empty item array per list element type. One builder per graph.
class GraphBuilder final {
public:
    explicit GraphBuilder(std::string library = kGameLibrary) : library(std::move(library)) {}

    // A record of `className` with these members, all null or zero until set.
    [[nodiscard]] std::shared_ptr<Object> NewRecord(const std::string& className,
                                                    std::span<const MemberSpec> members);

    [[nodiscard]] static Value Bool(bool b) { return Value::Primitive(PrimitiveType::Boolean, b ? 1 : 0); }
    [[nodiscard]] static Value Int32(std::int32_t i) {
        return Value::Primitive(PrimitiveType::Int32, static_cast<std::uint32_t>(i));
    }
    [[nodiscard]] static Value Date(kami::DateTime d) {
        return Value::Primitive(PrimitiveType::DateTime, d.ToBinary());
    }
    [[nodiscard]] static Value Span(kami::TimeSpan s) {
        return Value::Primitive(PrimitiveType::TimeSpan, static_cast<std::uint64_t>(s.ticks));
    }
    [[nodiscard]] static Value BoolArray(const std::vector<bool>& values);
    [[nodiscard]] static Value Int32Array(std::span<const std::int32_t> values);
    [[nodiscard]] static Value StringArray(std::span<const std::optional<std::string>> values);
    [[nodiscard]] static Value RecordArray(const std::string& elementClass, const std::string& library,
                                           std::vector<Value> elements);
    [[nodiscard]] Value RecordArray(const std::string& elementClass, std::vector<Value> elements) const {
        return RecordArray(elementClass, library, std::move(elements));
    }
    [[nodiscard]] Value EnumList(const std::string& enumType, std::span<const std::int32_t> values);

    // The declared type of a member of that kind.
    [[nodiscard]] MemberType TypeOf(const MemberSpec& spec) const;

private:
    std::shared_ptr<const ClassLayout> Layout(const std::string& name, std::vector<std::string> memberNames,
                                              std::vector<MemberType> types, bool system,
                                              const std::string& lib);

    std::string library;
    struct RecordLayout {
        std::vector<MemberSpec> members;
        std::shared_ptr<const ClassLayout> layout;
    };
    std::map<std::string, std::vector<std::shared_ptr<const ClassLayout>>, std::less<>> layouts;
    std::map<std::string, std::vector<RecordLayout>, std::less<>> recordLayouts;
    std::map<std::string, std::shared_ptr<Object>> emptyItems;
};

} // namespace kami::nrbf
