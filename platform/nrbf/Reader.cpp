/*
 * Turns the bytes of one stream into an object graph in two stages. A single forward pass decodes
 * records recursively and notes objects by id; then a walk from the root checks the links and
 * swaps ids for shared pointers. A reference may name an object that comes later, so linking waits
 * for the end record. Both stages share the id map. Counts taken from the input are held against
 * the remaining bytes or the value budget before memory is set aside for them. A refusal is thrown
 * where it is found, and the public entry point turns it into an error string.
 */
#include "platform/nrbf/Reader.h"

#include "platform/nrbf/Records.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kami::nrbf {
namespace {

// Thrown inside the parser only; Read turns it into an error result.
struct ParseError {
    std::string message;
};

// A reference not resolved yet: kind Object with no object, the id in `bits`.
bool IsPending(const Value& v) {
    return v.kind == Value::Kind::Object && !v.object;
}

// Good for one stream: the position, the budget and the id maps start fresh with the object and
// are not reset, so Run is meant to be called once.
class Parser {
public:
    Parser(std::string_view in, const ReadLimits& limits) : in(in), limits(limits) {}

    ReadResult Run() {
        ReadHeader();
        // Only the end record leaves this loop. If the input stops before it, U8 fails, so a
        // truncated stream is refused even when its last record was complete.
        for (;;) {
            std::uint8_t type = U8();
            if (type == RecordType::MessageEnd) break;
            if (type == RecordType::BinaryLibrary) {
                ReadLibrary();
                continue;
            }
            // The type byte is already consumed, so the record started one byte back. Error
            // offsets point at that start.
            std::size_t at = pos - 1;
            Value v = ReadRecord(type, 0, /*topLevel=*/true);
            if (v.kind != Value::Kind::Object || !v.object)
                Fail(at, "a record of type " + std::to_string(type) + " cannot stand on its own");
        }
        auto rootIt = objects.find(rootId);
        if (rootIt == objects.end())
            Fail(pos, "the root object " + std::to_string(rootId) + " is not in the stream");
        if (rootIt->second->kind != Object::Kind::Class) Fail(pos, "the root object is not a class record");
        std::shared_ptr<Object> root = rootIt->second;
        // The root is held by its own pointer before linking, and Link needs the id map complete,
        // so the map may be cleared only afterwards. Clearing it frees the objects that the root
        // does not reach.
        Link(root.get());
        objects.clear();
        return {std::move(root), {}};
    }

private:
    // Callers save the position before they read a field and pass it here, so the message names
    // where the bad item begins, not where parsing stopped.
    [[noreturn]] void Fail(std::size_t at, const std::string& what) {
        throw ParseError{what + " (at byte " + std::to_string(at) + ")"};
    }

    // Cannot wrap below zero: pos moves only after a check that the bytes are there, so it stays
    // at or below in.size().
    std::size_t Remaining() const { return in.size() - pos; }

    void Need(std::size_t n) {
        if (Remaining() < n) Fail(pos, "the stream ends in the middle of a record");
    }

    std::uint8_t U8() {
        Need(1);
        return static_cast<std::uint8_t>(in[pos++]);
    }

    // Reads an integer of up to 8 bytes, lowest byte first: 01 02 gives 0x0201, which is 513.
    // Narrower values are zero-extended, so an Int32 of -1 yields 0xFFFFFFFF, the same bits
    // GraphBuilder::Int32 stores.
    std::uint64_t Fixed(std::size_t width) {
        Need(width);
        std::uint64_t v = 0;
        // The inner cast to an unsigned byte matters where char is signed: without it 0xFF would
        // widen to a value with the high bits set and spoil the bytes above it.
        for (std::size_t i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(in[pos + i])) << (8 * i);
        pos += width;
        return v;
    }

    std::int32_t I32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Fixed(4))); }

    // Reads a signed 32-bit count and refuses negative ones, so callers can cast the result to
    // size_t without it turning into a huge number.
    std::int32_t Count(const char* what) {
        std::size_t at = pos;
        std::int32_t n = I32();
        if (n < 0) Fail(at, std::string("negative ") + what);
        return n;
    }

    // Reads a length in groups of 7 bits, lowest group first, with the top bit of a byte meaning
    // that another follows. Bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300. That many bytes of
    // text come next.
    std::string String() {
        std::size_t at = pos;
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b = U8();
            // The fifth byte may add only 3 bits, since 28 + 3 = 31. The mask also covers the
            // continuation bit, so the loop ends here at the latest and the shift stays within 32
            // bits.
            if (shift == 28 && (b & 0xF8) != 0) Fail(at, "a string length beyond 2^31");
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) break;
        }
        // Compared with what is left before substr, which would otherwise quietly return a shorter
        // string while pos ran past the end.
        if (length > Remaining())
            Fail(at, "a string of " + std::to_string(length) + " bytes in a shorter remainder");
        std::string_view raw = in.substr(pos, length);
        pos += length;
        return ToValidUtf8(raw);
    }

    // Takes n values from the budget for the whole stream. Call it before reserving memory for
    // them.
    void Charge(std::size_t n, std::size_t at) {
        // Since values stays at or below maxValues, the subtraction cannot wrap, whereas values +
        // n could overflow for a large n.
        if (n > limits.maxValues - values) Fail(at, "more values than a save record can hold");
        values += n;
    }

    void ReadHeader() {
        if (std::uint8_t type = U8(); type != RecordType::SerializedStreamHeader)
            // The original platform's reader skips this byte and takes any stream with a header's
            // fields after it; a save file always has the header's type, so anything else is
            // refused rather than read as a guess.
            Fail(0,
                 "not a binary-formatted stream: the header's record type byte is " + std::to_string(type) +
                     ", not 0 (the original platform's reader ignores that byte; this one refuses the file)");
        rootId = I32();
        I32(); // header id: unused by single-object streams
        // The two declarators are evaluated left to right, so major is read before minor.
        std::int32_t major = I32(), minor = I32();
        if (major != 1 || minor != 0)
            Fail(13, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
    }

    void ReadLibrary() {
        std::size_t at = pos;
        std::int32_t id = I32();
        std::string name = String();
        // A second definition is refused rather than ignored, because classes already read have
        // copied the first name into their layouts.
        if (!libraries.emplace(id, std::move(name)).second)
            Fail(at, "library id " + std::to_string(id) + " defined twice");
    }

    const std::string& Library(std::int32_t id, std::size_t at) {
        auto it = libraries.find(id);
        if (it == libraries.end()) Fail(at, "reference to undefined library " + std::to_string(id));
        return it->second;
    }

    // Ids must be unique and nonzero. As 0 never enters the map, a reference to object 0 is later
    // refused as one that is not in the stream.
    void Register(std::int32_t id, const std::shared_ptr<Object>& obj, std::size_t at) {
        if (id == 0) Fail(at, "object id 0");
        if (!objects.emplace(id, obj).second) Fail(at, "object id " + std::to_string(id) + " used twice");
    }

    PrimitiveType Primitive(std::size_t at) {
        std::uint8_t t = U8();
        // Refuses 0, the unassigned 4, and Null and String (17 and 18). What passes has a nonzero
        // PrimitiveWidth, except Char and Decimal, which the callers treat apart.
        if (t == 0 || t == 4 || t > static_cast<std::uint8_t>(PrimitiveType::UInt64))
            Fail(at, "unknown primitive type " + std::to_string(t));
        return static_cast<PrimitiveType>(t);
    }

    // Reads a bare value with no record type byte in front; the type comes from the class layout,
    // the array or the typed-primitive record.
    Value ReadPrimitive(PrimitiveType type) {
        std::size_t at = pos;
        switch (type) {
        case PrimitiveType::Char: {
            // One character in UTF-8; the bytes are kept as they are so that a write gives them back.
            std::uint8_t lead = U8();
            // The lead byte decides how many bytes the character takes. 0x80 to 0xBF can only
            // continue a character, so it gets length 0 and is refused.
            std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
            if (len == 0) Fail(at, "a character that is not UTF-8");
            std::uint64_t bits = lead;
            for (std::size_t i = 1; i < len; ++i) {
                std::uint8_t b = U8();
                if ((b & 0xC0) != 0x80) Fail(at, "a character that is not UTF-8");
                // Packs the UTF-8 bytes with the first one lowest: C3 A9 becomes 0xA9C3, not the
                // code point 0xE9. Code that reads or writes a Char must use the same packing.
                bits |= static_cast<std::uint64_t>(b) << (8 * i);
            }
            return Value::Primitive(type, bits);
        }
        // The text hangs on an unregistered String object, but the value's kind stays Primitive,
        // so Link does not walk into it or take it for a reference.
        case PrimitiveType::Decimal: {
            Value v = Value::Primitive(type, 0);
            v.object = std::make_shared<Object>();
            v.object->kind = Object::Kind::String;
            v.object->text = String();
            return v;
        }
        default:
            return Value::Primitive(type, Fixed(PrimitiveWidth(type)));
        }
    }

    // Reads the extra data that follows a type code: a primitive type, a class name, or a class
    // name and library id. The remaining codes carry none, and reading something for them would
    // shift the rest of the stream.
    MemberType ReadTypeInfo(BinaryType binaryType, std::size_t at) {
        MemberType t;
        t.binaryType = binaryType;
        switch (binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            t.primitive = Primitive(at);
            break;
        case BinaryType::SystemClass:
            t.className = String();
            break;
        case BinaryType::Class: {
            t.className = String();
            std::size_t libAt = pos;
            t.libraryName = Library(I32(), libAt);
            break;
        }
        default:
            break;
        }
        return t;
    }

    // A record in a member or element position, or at the top level. Returns the value it stands
    // for; a run of nulls comes back as kind Null with the run length in `bits`.
    Value ReadRecord(std::uint8_t type, std::size_t depth, bool topLevel = false) {
        // Relies on the caller having consumed exactly the type byte just before the call.
        std::size_t at = pos - 1;
        // Bounds the recursion, and with it the use of the native stack. Chains formed through
        // references are not seen here; Link measures those.
        if (depth > limits.maxDepth)
            Fail(at, "records nested deeper than " + std::to_string(limits.maxDepth));
        // Library definitions may come right before a record in a member or element position. They
        // fill no slot, so they are taken in until the actual record appears.
        while (type == RecordType::BinaryLibrary) {
            ReadLibrary();
            type = U8();
            at = pos - 1;
        }
        switch (type) {
        case RecordType::ClassWithId: {
            std::int32_t id = I32();
            std::size_t metaAt = pos;
            std::int32_t metadataId = I32();
            auto it = objects.find(metadataId);
            // Only class records carry a layout, so the kind check is also what keeps the layout
            // passed on below from being null.
            if (it == objects.end() || it->second->kind != Object::Kind::Class)
                Fail(metaAt,
                     "class metadata of object " + std::to_string(metadataId) + " is not in the stream");
            // The new object shares the earlier one's layout pointer, so instances written this
            // way cost no second copy of names and types.
            return ReadClassValues(id, it->second->layout, depth, topLevel, at);
        }
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes: {
            bool withTypes = type == RecordType::SystemClassWithMembersAndTypes ||
                             type == RecordType::ClassWithMembersAndTypes;
            bool system = type == RecordType::SystemClassWithMembers ||
                          type == RecordType::SystemClassWithMembersAndTypes;
            auto layout = std::make_shared<ClassLayout>();
            std::int32_t id = I32();
            layout->name = String();
            std::int32_t count = Count("member count");
            // A member name takes at least its one-byte length, so a count above the remaining
            // bytes cannot be honest. This runs before the reserve below.
            if (static_cast<std::size_t>(count) > Remaining())
                Fail(at, "more members than the stream can hold");
            Charge(static_cast<std::size_t>(count), at);
            layout->memberNames.reserve(static_cast<std::size_t>(count));
            for (std::int32_t i = 0; i < count; ++i)
                layout->memberNames.push_back(String());
            layout->hasTypes = withTypes;
            if (withTypes) {
                // The type codes of all members come first, then the extra data for those that
                // need it, hence two passes. For an Int32 and a system class the order is: code,
                // code, primitive type, class name.
                std::vector<BinaryType> kinds;
                kinds.reserve(static_cast<std::size_t>(count));
                for (std::int32_t i = 0; i < count; ++i) {
                    std::size_t kAt = pos;
                    std::uint8_t k = U8();
                    if (k > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
                        Fail(kAt, "unknown member type " + std::to_string(k));
                    kinds.push_back(static_cast<BinaryType>(k));
                }
                layout->memberTypes.reserve(kinds.size());
                for (BinaryType k : kinds)
                    layout->memberTypes.push_back(ReadTypeInfo(k, pos));
            }
            layout->system = system;
            // The library id closes the class description, after any member types, and is present
            // only for non-system classes. The library must have been defined earlier in the
            // stream.
            if (!system) {
                std::size_t libAt = pos;
                layout->libraryName = Library(I32(), libAt);
            }
            return ReadClassValues(id, std::move(layout), depth, topLevel, at);
        }
        case RecordType::BinaryObjectString: {
            auto obj = std::make_shared<Object>();
            obj->kind = Object::Kind::String;
            std::int32_t id = I32();
            obj->text = String();
            // Strings enter the id map like other objects, so later members can refer to the same
            // text.
            Register(id, obj, at);
            return Value::Of(std::move(obj));
        }
        case RecordType::BinaryArray:
            return ReadBinaryArray(depth, topLevel, at);
        case RecordType::MemberPrimitiveTyped: {
            if (topLevel) Fail(at, "a primitive outside any object");
            PrimitiveType t = Primitive(pos);
            return ReadPrimitive(t);
        }
        case RecordType::MemberReference: {
            if (topLevel) Fail(at, "a reference outside any object");
            Value v;
            v.kind = Value::Kind::Object;
            // Going through an unsigned 32-bit value keeps negative ids intact: -3 is stored as
            // 0xFFFFFFFD, and Link casts it back to -3. Leaving `object` empty is what marks the
            // value as pending.
            v.bits = static_cast<std::uint32_t>(I32());
            return v;
        }
        case RecordType::ObjectNull:
            if (topLevel) Fail(at, "a null outside any object");
            return Value::Null();
        case RecordType::ObjectNullMultiple256:
        case RecordType::ObjectNullMultiple: {
            if (topLevel) Fail(at, "a run of nulls outside any array");
            Value v;
            v.bits = type == RecordType::ObjectNullMultiple256
                         ? U8()
                         : static_cast<std::uint32_t>(Count("null run"));
            // A run of 0 would look just like a single null to the callers, which tell the two
            // apart by nonzero bits.
            if (v.bits == 0) Fail(at, "an empty run of nulls");
            return v;
        }
        case RecordType::ArraySinglePrimitive: {
            auto obj = NewArray(Object::Kind::PrimitiveArray, topLevel, at);
            std::int32_t length = Count("array length");
            obj->elementType.binaryType = BinaryType::Primitive;
            obj->elementType.primitive = Primitive(pos);
            ReadPrimitiveElements(*obj, length, obj->elementType.primitive, at);
            return Value::Of(std::move(obj));
        }
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString: {
            auto obj = NewArray(type == RecordType::ArraySingleObject ? Object::Kind::ObjectArray
                                                                      : Object::Kind::StringArray,
                                topLevel, at);
            std::int32_t length = Count("array length");
            ReadRecordElements(*obj, length, depth, at);
            return Value::Of(std::move(obj));
        }
        default:
            Fail(at, "unknown or unsupported record type " + std::to_string(type));
        }
    }

    // Consumes the object id from the stream as well, so it has to be called before the length or
    // shape that follows the id.
    std::shared_ptr<Object> NewArray(Object::Kind kind, bool topLevel, std::size_t at) {
        auto obj = std::make_shared<Object>();
        obj->kind = kind;
        // The position decides this flag: a record read inside a member or element counts as
        // written in place, one at the top level does not.
        obj->inlineValue = !topLevel;
        Register(I32(), obj, at);
        return obj;
    }

    Value ReadClassValues(std::int32_t id, std::shared_ptr<const ClassLayout> layout, std::size_t depth,
                          bool topLevel, std::size_t at) {
        auto obj = std::make_shared<Object>();
        obj->kind = Object::Kind::Class;
        obj->inlineValue = !topLevel;
        obj->layout = std::move(layout);
        // Registered before its members are read, so that a nested record of the same class can
        // name this object as the source of its layout while it is still being filled.
        Register(id, obj, at);
        const ClassLayout& l = *obj->layout;
        // The layout was charged when it was defined, but each instance holds its own values. A
        // short ClassWithId record can ask for many members, so the charge comes before the
        // reserve.
        Charge(l.memberNames.size(), at);
        obj->values.reserve(l.memberNames.size());
        for (std::size_t i = 0; i < l.memberNames.size(); ++i) {
            // Members declared primitive are stored bare. Others, including those of a layout
            // without types, begin with a record type byte.
            if (l.hasTypes && l.memberTypes[i].binaryType == BinaryType::Primitive) {
                obj->values.push_back(ReadPrimitive(l.memberTypes[i].primitive));
                continue;
            }
            std::size_t valueAt = pos;
            Value v = ReadRecord(U8(), depth + 1);
            // A member is one slot, so a run has no place here, not even a run of one. A plain
            // null has bits 0 and passes.
            if (v.kind == Value::Kind::Null && v.bits != 0)
                Fail(valueAt, "a run of nulls in place of a member");
            obj->values.push_back(std::move(v));
        }
        return Value::Of(std::move(obj));
    }

    void ReadPrimitiveElements(Object& obj, std::int32_t length, PrimitiveType type, std::size_t at) {
        std::size_t n = static_cast<std::size_t>(length);
        // Char and Decimal have no fixed width, and PrimitiveWidth would give 0 and a division by
        // zero below. One byte is the least either can take.
        std::size_t minWidth =
            type == PrimitiveType::Char || type == PrimitiveType::Decimal ? 1 : PrimitiveWidth(type);
        // Dividing avoids the overflow that n * minWidth could meet. With 20 bytes left, an Int32
        // array may claim at most 20 / 4 = 5 elements.
        if (n > Remaining() / minWidth)
            Fail(at, "an array of " + std::to_string(n) + " elements in a shorter remainder");
        Charge(n, at);
        obj.values.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            obj.values.push_back(ReadPrimitive(type));
    }

    void ReadRecordElements(Object& obj, std::int32_t length, std::size_t depth, std::size_t at) {
        std::size_t n = static_cast<std::size_t>(length);
        // Runs of nulls let a few bytes stand for many elements, so the budget is the bound here;
        // memory grows only as elements actually arrive.
        Charge(n, at);
        // A claimed length of 1000000 with 5 bytes left reserves 5 slots; a run of nulls that is
        // really there grows the vector later.
        obj.values.reserve(std::min(n, Remaining()));
        while (obj.values.size() < n) {
            std::size_t elemAt = pos;
            Value v = ReadRecord(U8(), depth + 1);
            if (v.kind == Value::Kind::Null && v.bits != 0) {
                // Compared with the free slots before resizing: in an array of 10 with 7 filled, a
                // run of 3 fits and a run of 4 is refused. This keeps the size from passing n,
                // which the loop condition depends on.
                if (v.bits > n - obj.values.size())
                    Fail(elemAt, "a run of nulls beyond the end of its array");
                // The added values are default-constructed, plain nulls with bits 0, so the run
                // length does not stay in the graph.
                obj.values.resize(obj.values.size() + v.bits);
                continue;
            }
            obj.values.push_back(std::move(v));
        }
    }

    Value ReadBinaryArray(std::size_t depth, bool topLevel, std::size_t at) {
        auto obj = NewArray(Object::Kind::BinaryArray, topLevel, at);
        std::uint8_t shape = U8();
        std::int32_t rank = I32();
        // Shape 0 is a single array and 1 a jagged one. With rank 1 and no offsets, exactly one
        // length follows, which the code below counts on.
        if (shape > 1 || rank != 1)
            Fail(at, "only single-dimension arrays without offsets are supported (shape " +
                         std::to_string(shape) + ", rank " + std::to_string(rank) + ")");
        obj->jagged = shape == 1;
        std::int32_t length = Count("array length");
        std::size_t kAt = pos;
        std::uint8_t k = U8();
        if (k > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
            Fail(kAt, "unknown element type " + std::to_string(k));
        obj->elementType = ReadTypeInfo(static_cast<BinaryType>(k), kAt);
        // Primitive elements are packed without record types. Elements that are themselves
        // primitive arrays have another code and are read as records.
        if (obj->elementType.binaryType == BinaryType::Primitive)
            ReadPrimitiveElements(*obj, length, obj->elementType.primitive, at);
        else
            ReadRecordElements(*obj, length, depth, at);
        return Value::Of(std::move(obj));
    }

    // Resolves references and checks the shape of what the root reaches: every reference must
    // name an object of the stream, no chain may lead back to an object on it (a cycle), none may
    // be longer than maxDepth, and following all shared references must stay within bounds.
    // References are turned into shared pointers only after the check, so a refused stream never
    // leaves a cycle of shared pointers behind.
    void Link(Object* root) {
        struct Frame {
            Object* obj;
            std::size_t next;
        };
        // Height is the longest chain of objects starting here, itself included. Weight is the
        // size of the subtree with shared parts counted at each use. Both are final once done is
        // set.
        struct Info {
            bool done = false;
            std::size_t height = 1;
            std::size_t weight = 0;
        };
        std::unordered_map<Object*, Info> info;
        std::vector<Frame> stack;
        auto childOf = [&](const Value& v) -> Object* {
            if (v.kind != Value::Kind::Object) return nullptr;
            if (v.object) return v.object.get();
            std::int32_t id = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.bits));
            auto it = objects.find(id);
            if (it == objects.end())
                Fail(pos, "reference to object " + std::to_string(id) + ", which is not in the stream");
            return it->second.get();
        };
        // Weight starts with the object and its slots; the weights of children are added as they
        // finish or are met again. An array of 50 references to one object of weight 100 ends at
        // 51 + 50 * 100 = 5051.
        auto enter = [&](Object* o) {
            info[o].weight = 1 + o->values.size();
            stack.push_back({o, 0});
            if (stack.size() > limits.maxDepth)
                Fail(pos, "objects nested deeper than " + std::to_string(limits.maxDepth));
        };
        enter(root);
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next < f.obj->values.size()) {
                // The index moves on before the child is entered, so the walk resumes at the next
                // value. Entering may reallocate the stack and leave f dangling, which is why the
                // loop continues at once afterwards.
                Object* child = childOf(f.obj->values[f.next++]);
                if (!child) continue;
                auto it = info.find(child);
                if (it == info.end()) {
                    enter(child);
                    continue;
                }
                // An object that has been entered but not finished is still on the stack, so this
                // value leads back to one of its own ancestors.
                if (!it->second.done) Fail(pos, "a reference cycle in the object graph");
                Info& mine = info[f.obj];
                mine.height = std::max(mine.height, it->second.height + 1);
                // Capped at one above the limit: enough to show an excess, while repeated sharing,
                // which can double the weight at every level, cannot overflow it.
                mine.weight = std::min(limits.maxExpandedValues + 1, mine.weight + it->second.weight);
                continue;
            }
            Object* finished = f.obj;
            stack.pop_back();
            Info& done = info[finished];
            done.done = true;
            if (done.weight > limits.maxExpandedValues)
                Fail(pos, "shared references expand to more values than a save record can hold");
            // On a first visit the parent takes over the child's figures here, when they are
            // final; the branch above does the same for a child met again.
            if (!stack.empty()) {
                Info& parent = info[stack.back().obj];
                parent.height = std::max(parent.height, done.height + 1);
                parent.weight = std::min(limits.maxExpandedValues + 1, parent.weight + done.weight);
            }
        }
        // The stack check alone misses chains through shared objects. If one with height 21 was
        // finished early and is met again below 15 others, the stack holds only 15, yet the chain
        // is 36 long.
        if (info[root].height > limits.maxDepth)
            Fail(pos, "objects nested deeper than " + std::to_string(limits.maxDepth));
        // Touches only objects reached from the root. Pending references elsewhere stay
        // unresolved, so a cycle among unreached objects creates no cycle of shared pointers.
        for (auto& [obj, unused] : info) {
            for (Value& v : obj->values) {
                if (!IsPending(v)) continue;
                // The lookup cannot fail, because the walk above has already found this id for the
                // same value.
                v.object = objects.at(static_cast<std::int32_t>(static_cast<std::uint32_t>(v.bits)));
                // Clearing the id leaves the value just as Value::Of would build it.
                v.bits = 0;
            }
        }
    }

    std::string_view in;
    std::size_t pos = 0;
    // Held by reference, so the limits must outlive the parser; Read keeps it as a temporary
    // within one call.
    const ReadLimits& limits;
    std::size_t values = 0;
    std::int32_t rootId = 0;
    std::unordered_map<std::int32_t, std::string> libraries;
    // Holds nested and top-level objects alike, arrays and strings included, and serves both
    // layout lookups and references.
    std::unordered_map<std::int32_t, std::shared_ptr<Object>> objects;
};

} // namespace

// The result owns copies of its text, so the input bytes need not outlive the call. On failure the
// root is null, which makes the result test false.
ReadResult Reader::Read(std::string_view bytes, const ReadLimits& limits) {
    try {
        return Parser(bytes, limits).Run();
    } catch (const ParseError& e) {
        return {nullptr, e.message};
    } catch (const std::bad_alloc&) {
        return {nullptr, "out of memory while reading the stream"};
    }
}

} // namespace kami::nrbf
