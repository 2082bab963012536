/*
 * Turns a deserialised object graph into indented JSON text whose layout depends only on the
 * values, with members in their stored order. CanonicalJson starts a Printer on the root, and the
 * Printer recurses through records and arrays while appending to one shared string. Lists and
 * single-value boxes are unwrapped on the way, so the output shows their contents and not their
 * internal members. Leaves go through Primitive and Quote, which write numbers, escapes and the
 * values that JSON has no number for.
 */
#include "tools/save/CanonicalJson.h"

#include "platform/nrbf/DateTime.h"
#include "platform/nrbf/ValueAccess.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kami::save {
namespace {

using nrbf::Object;
using nrbf::PrimitiveType;
using nrbf::Value;

void Quote(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as a
            // control character without the cast.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// to_chars ignores the locale and gives the shortest text that reads back to the same value. The
// longest integer or double in this form fits easily in 64 characters.
template <class T> void Number(std::string& out, T v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

// JSON has no literals for NaN and the infinities, so they are written as strings. Keeping the
// type F matters: 0.1f prints as 0.1, but widened to double it would print as 0.10000000149011612.
template <class F> void Float(std::string& out, F f) {
    if (std::isfinite(f))
        Number(out, f);
    else
        Quote(out, std::isnan(f) ? "NaN" : f > 0 ? "Infinity" : "-Infinity");
}

// The raw value sits in the low bits of a 64-bit word, and the cast to the declared type picks
// both width and sign: low bits 0xFFFF print as -1 for Int16 and as 65535 for UInt16.
void Primitive(std::string& out, const Value& v) {
    std::uint64_t b = v.bits;
    switch (v.type) {
    case PrimitiveType::Boolean:
        out += b ? "true" : "false";
        break;
    case PrimitiveType::Byte:
        Number(out, static_cast<std::uint8_t>(b));
        break;
    case PrimitiveType::SByte:
        Number(out, static_cast<std::int8_t>(b));
        break;
    case PrimitiveType::Int16:
        Number(out, static_cast<std::int16_t>(b));
        break;
    case PrimitiveType::UInt16:
        Number(out, static_cast<std::uint16_t>(b));
        break;
    case PrimitiveType::Int32:
        Number(out, static_cast<std::int32_t>(b));
        break;
    case PrimitiveType::UInt32:
        Number(out, static_cast<std::uint32_t>(b));
        break;
    case PrimitiveType::Int64:
    case PrimitiveType::TimeSpan:
        Number(out, static_cast<std::int64_t>(b));
        break;
    case PrimitiveType::UInt64:
        Number(out, b);
        break;
    case PrimitiveType::Single: {
        std::uint32_t bits32 = static_cast<std::uint32_t>(b);
        float f;
        // Copying the bytes reinterprets the bit pattern; a cast would convert the integer's
        // numeric value instead.
        std::memcpy(&f, &bits32, sizeof f);
        Float(out, f);
        break;
    }
    case PrimitiveType::Double: {
        double d;
        std::memcpy(&d, &b, sizeof d);
        Float(out, d);
        break;
    }
    case PrimitiveType::DateTime: {
        static constexpr const char* kKinds[] = {"Unspecified", "Utc", "Local", "LocalAmbiguousDst"};
        // The 64-bit word packs the ticks and the kind together, so both are written out
        // separately.
        DateTime d = DateTime::FromBinary(b);
        out += "{\"ticks\": ";
        Number(out, d.ticks);
        out += ", \"kind\": \"";
        // The mask keeps the index within the four names.
        out += kKinds[static_cast<int>(d.kind) & 3];
        out += "\"}";
        break;
    }
    case PrimitiveType::Char: {
        std::string c;
        // The character is stored as up to four UTF-8 bytes, lowest byte first, ending at the
        // first zero byte: 0xA9C3 gives C3 A9, which is é.
        for (int i = 0; i < 4 && ((b >> (8 * i)) & 0xFF); ++i)
            c += static_cast<char>((b >> (8 * i)) & 0xFF);
        Quote(out, nrbf::ToValidUtf8(c));
        break;
    }
    case PrimitiveType::Decimal:
        Quote(out, v.object ? v.object->text : "0");
        break;
    default:
        out += "null";
        break;
    }
}

// The name is matched by prefix because the element type follows it. Both members are checked
// here, and ListItems relies on that when it dereferences them.
bool IsList(const Object& o) {
    return o.kind == Object::Kind::Class && o.layout->name.starts_with("System.Collections.Generic.List`1") &&
           o.Member("_items") && o.Member("_size");
}

// The first _size values of a list, or false when the list's members do not make sense.
bool ListItems(const Object& list, std::vector<const Value*>& out) {
    std::int32_t size = 0;
    if (!nrbf::AsInt32(*list.Member("_size"), size) || size < 0) return false;
    const Value& items = *list.Member("_items");
    // An empty list is accepted before the array is looked at, so its _items may even be null.
    if (size == 0) return true;
    // The backing array is usually longer than the list: with _size 3 and 4 slots, the last slot
    // is spare and is not printed. A _size beyond the array is refused.
    if (items.kind != Value::Kind::Object || !items.object || !items.object->IsArray() ||
        static_cast<std::size_t>(size) > items.object->values.size())
        return false;
    for (std::int32_t i = 0; i < size; ++i)
        out.push_back(&items.object->values[static_cast<std::size_t>(i)]);
    return true;
}

// Matches a class whose single member is value__, the field in which .NET enums keep their number,
// so an enum prints as that number.
bool IsBox(const Object& o) {
    return o.kind == Object::Kind::Class && o.values.size() == 1 && o.layout->memberNames[0] == "value__";
}

// Holds a reference to the caller's string, which has to outlive it. Each method starts writing at
// the current position, and indent is the column of the enclosing line, used for the lines that
// follow.
class Printer {
public:
    explicit Printer(std::string& out) : out(out) {}

    void Print(const Value& v, int indent) {
        if (v.kind == Value::Kind::Null) {
            out += "null";
            return;
        }
        if (v.kind == Value::Kind::Primitive) {
            Primitive(out, v);
            return;
        }
        const Object& o = *v.object;
        switch (o.kind) {
        case Object::Kind::String:
            Quote(out, o.text);
            return;
        case Object::Kind::Class: {
            if (IsBox(o)) {
                Print(o.values[0], indent);
                return;
            }
            std::vector<const Value*> items;
            // If ListItems fails it has added nothing, and the list is printed as an ordinary
            // record with its raw members visible.
            if (IsList(o) && ListItems(o, items)) {
                Array(items, indent);
                return;
            }
            Record(o, indent);
            return;
        }
        default: {
            std::vector<const Value*> items;
            items.reserve(o.values.size());
            for (const Value& e : o.values)
                items.push_back(&e);
            Array(items, indent);
            return;
        }
        }
    }

    // Relies on the layout having a name for each value, as the two are paired by index.
    void Record(const Object& o, int indent) {
        if (o.values.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (std::size_t i = 0; i < o.values.size(); ++i) {
            out.append(static_cast<std::size_t>(indent + 2), ' ');
            Quote(out, o.layout->memberNames[i]);
            out += ": ";
            Print(o.values[i], indent + 2);
            out += i + 1 < o.values.size() ? ",\n" : "\n";
        }
        out.append(static_cast<std::size_t>(indent), ' ');
        out += '}';
    }

private:
    // Decides whether a value prints without line breaks. A box counts as whatever it holds,
    // matching how Print unwraps it.
    static bool IsScalar(const Value& v) {
        if (v.kind != Value::Kind::Object) return true;
        const Object& o = *v.object;
        if (o.kind == Object::Kind::String) return true;
        if (o.kind == Object::Kind::Class) return IsBox(o) && IsScalar(o.values[0]);
        return false;
    }

    // Arrays of scalars stay on one line, such as [1, 2, 3]; a single nested record, list or array
    // puts each element on its own line. An empty array counts as scalar and gives [].
    void Array(const std::vector<const Value*>& items, int indent) {
        bool scalars = true;
        for (const Value* e : items)
            scalars = scalars && IsScalar(*e);
        if (scalars) {
            out += '[';
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i) out += ", ";
                Print(*items[i], indent);
            }
            out += ']';
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < items.size(); ++i) {
            out.append(static_cast<std::size_t>(indent + 2), ' ');
            Print(*items[i], indent + 2);
            out += i + 1 < items.size() ? ",\n" : "\n";
        }
        out.append(static_cast<std::size_t>(indent), ' ');
        out += ']';
    }

    std::string& out;
};

} // namespace

std::string CanonicalJson(const nrbf::Object& root) {
    std::string out;
    Printer p(out);
    // A class root goes straight to Record, so even a root that looks like a list or a box is
    // printed with its members. Other roots are copied into a Value, because Print works on
    // values.
    if (root.kind == Object::Kind::Class)
        p.Record(root, 0);
    else
        p.Print(Value::Of(std::make_shared<Object>(root)), 0);
    out += '\n';
    return out;
}

} // namespace kami::save
