#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The object graph of a binary-formatted stream: what the reader produces and the writer consumes.
// It keeps everything the writer needs to reproduce a stream byte for byte (class and library names,
// member names and types, which records sit inline), and nothing of the stream's object ids: those
// are recomputed on every write from the shape of the graph.
namespace kami::nrbf {

enum class PrimitiveType : std::uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// The declared type of a class member or of the elements of a BinaryArray.
struct MemberType {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None; // Primitive and PrimitiveArray
    std::string className;                         // SystemClass and Class
    std::string libraryName;                       // Class

    bool operator==(const MemberType&) const = default;
};

// Shared by every instance of a class in one graph, the way the stream shares it through ClassWithId.
struct ClassLayout {
    std::string name;
    std::string libraryName; // none for a system class
    bool system = false;
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes; // empty when the stream carried no member types
    bool hasTypes = true;

    // Index of a member, or -1.
    [[nodiscard]] int Find(std::string_view member) const;
};

struct Object;

struct Value {
    enum class Kind : std::uint8_t { Null, Primitive, Object };

    Kind kind = Kind::Null;
    PrimitiveType type = PrimitiveType::None;
    // The primitive's bits as stored (little-endian integer of its width; a DateTime with its kind
    // in the two top bits; a Char as its code point). A Decimal keeps its text in `object`.
    std::uint64_t bits = 0;
    std::shared_ptr<Object> object;

    [[nodiscard]] bool IsNull() const { return kind == Kind::Null; }
    [[nodiscard]] static Value Null() { return {}; }
    [[nodiscard]] static Value Primitive(PrimitiveType t, std::uint64_t b) {
        Value v;
        v.kind = Kind::Primitive;
        v.type = t;
        v.bits = b;
        return v;
    }
    [[nodiscard]] static Value Of(std::shared_ptr<Object> o) {
        Value v;
        v.kind = Kind::Object;
        v.object = std::move(o);
        return v;
    }
};

struct Object {
    enum class Kind : std::uint8_t {
        Class,          // class record; `values` are its members in layout order
        String,         // `text`
        PrimitiveArray, // ArraySinglePrimitive of `elementType.primitive`
        StringArray,    // ArraySingleString
        ObjectArray,    // ArraySingleObject
        BinaryArray,    // single-dimension BinaryArray of `elementType`
    };

    Kind kind = Kind::Class;
    std::shared_ptr<const ClassLayout> layout; // Class
    // A value-type record: written in place at each use, with a negative id, never referenced.
    bool inlineValue = false;
    std::string text;       // String
    MemberType elementType; // PrimitiveArray, BinaryArray
    bool jagged = false;    // BinaryArray declared as jagged rather than single
    std::vector<Value> values;

    [[nodiscard]] bool IsArray() const { return kind != Kind::Class && kind != Kind::String; }
    // The member `name` of a class record, or nullptr.
    [[nodiscard]] const Value* Member(std::string_view name) const;
    [[nodiscard]] Value* Member(std::string_view name);
};

// `text` with every invalid UTF-8 sequence (overlong, surrogate, beyond U+10FFFF, cut short)
// replaced by U+FFFD, the way the original platform decodes such bytes.
[[nodiscard]] std::string ToValidUtf8(std::string_view text);

// The library the game's record classes live in, as the original platform names it.
inline constexpr const char* kGameLibrary =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

} // namespace kami::nrbf
