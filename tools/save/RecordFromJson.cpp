/*
 * Builds an nrbf object graph from a parsed JSON tree, guided by a list of class layouts.
 * RecordFromJson starts a Maker on the first layout; Record matches the JSON members to that
 * layout and Member converts each value by its kind, calling Record again for the elements of
 * record arrays. A path grows along the way so that an error can say where it arose. The first
 * error is thrown as a Failure and ends the whole conversion with a null result.
 */
#include "tools/save/RecordFromJson.h"

#include <limits>
#include <set>

namespace kami::save {
namespace {

using nrbf::GraphBuilder;
using nrbf::MemberKind;
using nrbf::Value;

struct Failure {
    std::string message;
};

class Maker {
public:
    explicit Maker(const std::vector<nrbf::ClassSpec>& schema) : schema(schema) {}

    // Works in two passes: the first checks the names and collects their specs, the second
    // converts the values. Both follow the JSON's order, so index i means the same member in the
    // JSON, in the spec list and in the new object's values. Members of the layout that the JSON
    // leaves out are not an error.
    std::shared_ptr<nrbf::Object> Record(const JsonValue& json, const nrbf::ClassSpec& spec,
                                         const std::string& path) {
        if (json.type != JsonValue::Type::Object)
            Fail(path, "expected an object for a " + spec.name + " record");
        std::vector<nrbf::MemberSpec> members;
        std::set<std::string> seen;
        for (const auto& [key, unused] : json.members) {
            const nrbf::MemberSpec* m = spec.Find(key);
            if (!m) Fail(path, spec.name + " has no member \"" + key + "\"");
            // JsonValue keeps repeated names, so they have to be caught here; otherwise the record
            // would be created with the same member twice.
            if (!seen.insert(key).second) Fail(path, "member \"" + key + "\" given twice");
            members.push_back(*m);
        }
        auto obj = builder.NewRecord(spec.name, members);
        for (std::size_t i = 0; i < members.size(); ++i)
            obj->values[i] = Member(json.members[i].second, members[i], path + "." + members[i].name);
        return obj;
    }

private:
    [[noreturn]] static void Fail(const std::string& path, const std::string& what) {
        // Each member adds a dot and its name, so a path that is not empty starts with a dot,
        // which is dropped here: .days[2].flag is reported as days[2].flag. The empty path is the
        // root record.
        throw Failure{(path.empty() ? std::string("the record") : path.substr(1)) + ": " + what};
    }

    // Both bounds are inclusive. A value that is no Number, or has a fraction or exponent, gets
    // the same message as one out of range.
    static std::int64_t Integer(const JsonValue& v, std::int64_t min, std::int64_t max,
                                const std::string& path) {
        std::int64_t i = 0;
        if (!v.AsInt64(i) || i < min || i > max)
            Fail(path, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
        return i;
    }

    static std::int32_t Int32(const JsonValue& v, const std::string& path) {
        return static_cast<std::int32_t>(Integer(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max(), path));
    }

    // The message mentions null because Member has already accepted a null before any array case
    // calls this.
    static const JsonValue& Array(const JsonValue& v, const std::string& path) {
        if (v.type != JsonValue::Type::Array) Fail(path, "expected an array or null");
        return v;
    }

    // Array kinds are found by exclusion, so a kind added to the enumeration counts as an array,
    // and takes null, unless it is listed here. For the four scalar kinds null goes on to the
    // switch and is refused there. A null array stays distinct from an array with no elements.
    Value Member(const JsonValue& v, const nrbf::MemberSpec& spec, const std::string& path) {
        bool arrayKind = spec.kind != MemberKind::Bool && spec.kind != MemberKind::Int32 &&
                         spec.kind != MemberKind::DateTime && spec.kind != MemberKind::TimeSpan;
        if (arrayKind && v.type == JsonValue::Type::Null) return Value::Null();
        switch (spec.kind) {
        case MemberKind::Bool:
            if (v.type != JsonValue::Type::Bool) Fail(path, "expected true or false");
            return GraphBuilder::Bool(v.boolean);
        case MemberKind::Int32:
            return GraphBuilder::Int32(Int32(v, path));
        case MemberKind::TimeSpan:
            return GraphBuilder::Span({Integer(v, std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max(), path)});
        case MemberKind::DateTime: {
            // The position of a name is cast straight to DateTime::Kind below, so the order here
            // must match that enumeration.
            static constexpr const char* kKinds[] = {"Unspecified", "Utc", "Local", "LocalAmbiguousDst"};
            // Exactly these two members in this order are accepted; with kind before ticks the
            // value is refused.
            if (v.type != JsonValue::Type::Object || v.members.size() != 2 || v.members[0].first != "ticks" ||
                v.members[1].first != "kind" || v.members[1].second.type != JsonValue::Type::String)
                Fail(path, "expected {\"ticks\": N, \"kind\": K}");
            DateTime d;
            // The upper bound is 2^62 - 1, so the ticks take up at most 62 bits; negative ticks
            // are refused.
            d.ticks = Integer(v.members[0].second, 0, (std::int64_t{1} << 62) - 1, path + ".ticks");
            int kind = -1;
            for (int k = 0; k < 4; ++k)
                if (v.members[1].second.text == kKinds[k]) kind = k;
            if (kind < 0) Fail(path + ".kind", "expected Unspecified, Utc, Local or LocalAmbiguousDst");
            d.kind = static_cast<DateTime::Kind>(kind);
            return GraphBuilder::Date(d);
        }
        case MemberKind::BoolArray: {
            std::vector<bool> values;
            for (const JsonValue& e : Array(v, path).items) {
                if (e.type != JsonValue::Type::Bool) Fail(path, "expected an array of true and false");
                values.push_back(e.boolean);
            }
            return GraphBuilder::BoolArray(values);
        }
        // Both kinds are written as plain arrays of int32 numbers in the JSON. Only the layout
        // tells them apart, and it also supplies the type name for the enumeration list.
        case MemberKind::Int32Array:
        case MemberKind::EnumList: {
            std::vector<std::int32_t> values;
            for (const JsonValue& e : Array(v, path).items)
                values.push_back(Int32(e, path));
            return spec.kind == MemberKind::EnumList ? builder.EnumList(spec.typeName, values)
                                                     : GraphBuilder::Int32Array(values);
        }
        case MemberKind::StringArray: {
            std::vector<std::optional<std::string>> values;
            for (const JsonValue& e : Array(v, path).items) {
                // A null element becomes an optional without a value, so it stays distinct from a
                // string.
                if (e.type == JsonValue::Type::Null)
                    values.emplace_back();
                else if (e.type == JsonValue::Type::String)
                    values.emplace_back(e.text);
                else
                    Fail(path, "expected an array of strings and nulls");
            }
            return GraphBuilder::StringArray(values);
        }
        case MemberKind::RecordArray: {
            // The element layout is looked up before the items are read, so an unknown type fails
            // even for an array without elements. If two layouts share the name, the later one is
            // used.
            const nrbf::ClassSpec* element = nullptr;
            for (const auto& c : schema)
                if (c.name == spec.typeName) element = &c;
            if (!element) Fail(path, "no layout known for " + spec.typeName);
            std::vector<Value> values;
            const auto& items = Array(v, path).items;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (items[i].type == JsonValue::Type::Null)
                    values.push_back(Value::Null());
                else
                    values.push_back(
                        Value::Of(Record(items[i], *element, path + "[" + std::to_string(i) + "]")));
            }
            return builder.RecordArray(spec.typeName, std::move(values));
        }
        }
        // Reached only for a kind without a case above, since each case returns or throws.
        Fail(path, "unknown member kind");
    }

    // A reference: the caller's layouts must outlive the Maker. The one builder below serves the
    // root and its nested records.
    const std::vector<nrbf::ClassSpec>& schema;
    GraphBuilder builder;
};

} // namespace

// The first layout describes the root, so an empty list is refused before front() is called. The
// error string is set only when the result is null.
std::shared_ptr<nrbf::Object> RecordFromJson(const JsonValue& json,
                                             const std::vector<nrbf::ClassSpec>& schema, std::string& error) {
    if (schema.empty()) {
        error = "no record layout";
        return nullptr;
    }
    try {
        return Maker(schema).Record(json, schema.front(), "");
    } catch (const Failure& f) {
        error = f.message;
        return nullptr;
    }
}

} // namespace kami::save
