/*
 * Turns an object graph into one binary stream, appending bytes to the caller's string as it goes.
 * Run takes an id for the root, writes the header and drains a queue; while an object is being
 * written, RecordValue decides whether each child goes in place, becomes a reference, or is also
 * queued for later. Ids, library numbers and class metadata live in maps shared by the whole run,
 * so the order of calls decides the bytes. Failures are thrown from any depth and turned into a
 * false result in Write.
 */
#include "platform/nrbf/Writer.h"

#include "platform/nrbf/Records.h"

#include <deque>
#include <unordered_map>

namespace kami::nrbf {
namespace {

// Unwinds from any depth of the recursion to Write, which turns it into the false result and the
// error text.
struct WriteError {
    std::string message;
};

// Deep enough for any record the reader accepts; guards against a graph built in code that holds
// a value-type record inside itself.
constexpr std::size_t kMaxInlineDepth = 64;

class Emitter {
public:
    explicit Emitter(std::string& out) : out(out) {}

    void Run(const std::shared_ptr<Object>& root) {
        if (!root || root->kind != Object::Kind::Class) throw WriteError{"the root must be a class record"};
        U8(RecordType::SerializedStreamHeader);
        // The root is looked up before anything else, so it takes id 1.
        I32(Lookup(root.get(), nullptr));
        I32(-1);
        I32(1);
        I32(0);
        pending.push_back(root.get());
        // Queued objects already have their ids, taken when a reference to them was written, so
        // at() finds them. Depth restarts at 0 for each one, because it counts nesting in place
        // and not distance from the root.
        while (!pending.empty()) {
            const Object* obj = pending.front();
            pending.pop_front();
            WriteObject(*obj, ids.at(Identity(obj)), 0);
        }
        U8(RecordType::MessageEnd);
    }

private:
    void U8(std::uint8_t b) { out.push_back(static_cast<char>(b)); }
    // Low byte first whatever the host's byte order: 0x0102 with width 4 gives 02 01 00 00. The
    // width must not exceed 8, the size of the value.
    void Fixed(std::uint64_t v, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void I32(std::int32_t v) { Fixed(static_cast<std::uint32_t>(v), 4); }
    // The prefix counts bytes, not characters, in groups of 7 bits with the lowest first; the high
    // bit says that another group follows. A length of 300 leaves 44, then 2, and is written as AC
    // 02. The do loop makes an empty string still write its single 0 byte.
    void String(std::string_view s) {
        std::uint32_t n = static_cast<std::uint32_t>(s.size());
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            U8(n ? (b | 0x80) : b);
        } while (n);
        out.append(s);
    }

    // The original platform's id counter moves on every lookup of an object, whether or not the
    // object already has an id, except when the object is the one looked up just before; the gaps
    // this leaves after repeated objects are part of the bytes other writers produce.
    std::int32_t Lookup(const void* key, bool* first) {
        // Looking up A, B, A and then C gives 1, 2, 1 and 4: the second A returns its old id but
        // still uses up 3. A second lookup of C straight after would use up nothing.
        if (key == previous && previous) {
            if (first) *first = false;
            return ids.at(key);
        }
        // try_emplace leaves an existing id alone, so the counter value passed here is simply
        // dropped for a known key.
        auto [it, inserted] = ids.try_emplace(key, nextId);
        ++nextId;
        previous = key;
        if (first) *first = inserted;
        return it->second;
    }

    // A value-type record takes the next number, negated, without becoming the previous object.
    std::int32_t ValueId() { return -(nextId++); }

    // All empty strings are one object on the original platform; any other string is itself.
    const void* Identity(const Object* obj) const {
        // The address of a member stands for all empty strings, so a second one finds an id and
        // becomes a reference even when it is a separate object in the graph.
        return obj->kind == Object::Kind::String && obj->text.empty() ? static_cast<const void*>(&emptyString)
                                                                      : static_cast<const void*>(obj);
    }

    // Writes a complete library record the first time a name is seen, so it must be called before
    // the first byte of the record that refers to the library; later calls just return the number.
    std::int32_t LibraryId(const std::string& name) {
        // The map's own key serves as the lookup key below. Its address is unique and stays valid
        // when the map grows, because unordered_map does not move its elements on a rehash.
        auto [it, inserted] = libraries.try_emplace(name, 0);
        if (inserted) {
            // Looked up like an object (under a key of its own), so it takes a number in turn.
            it->second = Lookup(&it->first, nullptr);
            U8(RecordType::BinaryLibrary);
            I32(it->second);
            String(name);
        }
        return it->second;
    }

    void Primitive(const Value& v, PrimitiveType type) {
        if (v.kind != Value::Kind::Primitive || v.type != type)
            throw WriteError{"a value does not match its declared primitive type"};
        switch (type) {
        case PrimitiveType::Char: {
            // The bits hold the character's UTF-8 bytes with the lead byte lowest, and the lead
            // byte tells the length. For bits 0xA9C3 the lead is C3, so two bytes go out: C3 A9.
            std::uint8_t lead = v.bits & 0xFF;
            std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            Fixed(v.bits, len);
            break;
        }
        case PrimitiveType::Decimal:
            // A decimal travels as length-prefixed text; without a text object it is written as
            // zero.
            String(v.object ? std::string_view(v.object->text) : std::string_view("0"));
            break;
        default:
            Fixed(v.bits, PrimitiveWidth(type));
        }
    }

    void TypeInfo(const MemberType& t) {
        switch (t.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            U8(static_cast<std::uint8_t>(t.primitive));
            break;
        case BinaryType::SystemClass:
            String(t.className);
            break;
        case BinaryType::Class:
            String(t.className);
            // The library must have gone through LibraryId already. Otherwise at() throws an
            // exception that Write does not catch.
            I32(libraries.at(t.libraryName));
            break;
        default:
            break;
        }
    }

    // Decides whether an instance may lean on metadata already written. Names of the classes are
    // not compared, since the caller found the earlier layout by name.
    static bool Compatible(const ClassLayout& a, const ClassLayout& b) {
        if (&a == &b) return true;
        return a.hasTypes == b.hasTypes && a.memberNames == b.memberNames && a.memberTypes == b.memberTypes;
    }

    // The id is chosen by the caller: positive from Lookup, or negative from ValueId for a record
    // written in place. Depth 64 is still accepted and 65 throws, which ends the recursion on a
    // record that contains itself.
    void WriteObject(const Object& obj, std::int32_t id, std::size_t depth) {
        if (depth > kMaxInlineDepth)
            throw WriteError{"records written in place nest too deep (a record inside itself?)"};
        switch (obj.kind) {
        case Object::Kind::Class:
            WriteClass(obj, id, depth);
            break;
        case Object::Kind::String:
            U8(RecordType::BinaryObjectString);
            I32(id);
            String(obj.text);
            break;
        case Object::Kind::PrimitiveArray:
            U8(RecordType::ArraySinglePrimitive);
            I32(id);
            I32(static_cast<std::int32_t>(obj.values.size()));
            U8(static_cast<std::uint8_t>(obj.elementType.primitive));
            // The element type was written once above, so the elements follow as bare bytes
            // without a tag.
            for (const Value& v : obj.values)
                Primitive(v, obj.elementType.primitive);
            break;
        case Object::Kind::StringArray:
        case Object::Kind::ObjectArray:
            U8(obj.kind == Object::Kind::StringArray ? RecordType::ArraySingleString
                                                     : RecordType::ArraySingleObject);
            I32(id);
            I32(static_cast<std::int32_t>(obj.values.size()));
            Elements(obj, depth);
            break;
        case Object::Kind::BinaryArray:
            // Has to come before the array's record byte, or the library record would land in the
            // middle of the array.
            if (obj.elementType.binaryType == BinaryType::Class) LibraryId(obj.elementType.libraryName);
            U8(RecordType::BinaryArray);
            I32(id);
            U8(obj.jagged ? 1 : 0);
            I32(1);
            I32(static_cast<std::int32_t>(obj.values.size()));
            U8(static_cast<std::uint8_t>(obj.elementType.binaryType));
            TypeInfo(obj.elementType);
            if (obj.elementType.binaryType == BinaryType::Primitive) {
                for (const Value& v : obj.values)
                    Primitive(v, obj.elementType.primitive);
            } else {
                Elements(obj, depth);
            }
            break;
        }
    }

    void WriteClass(const Object& obj, std::int32_t id, std::size_t depth) {
        if (!obj.layout) throw WriteError{"a class record without a layout"};
        const ClassLayout& layout = *obj.layout;
        // Checked before any byte of this record, and it lets the loop at the end index the member
        // types by the value's position.
        if (obj.values.size() != layout.memberNames.size() ||
            (layout.hasTypes && layout.memberTypes.size() != layout.memberNames.size()))
            throw WriteError{"class " + layout.name + " has values that do not match its members"};
        auto cached = metadata.find(layout.name);
        // A later instance names the id of the one that carried the metadata. That id is negative
        // if the carrier was a record written in place.
        if (cached != metadata.end() && Compatible(*cached->second.first, layout)) {
            U8(RecordType::ClassWithId);
            I32(id);
            I32(cached->second.second);
        } else {
            // The first layout seen under a name keeps the entry. An instance whose layout differs
            // writes its metadata in full each time and does not replace it.
            if (cached == metadata.end()) metadata.emplace(layout.name, std::make_pair(&layout, id));
            // Libraries go out ahead of the class record, its own first and then those of its
            // members, because each takes the next number and TypeInfo needs them registered.
            std::int32_t libId = layout.system ? 0 : LibraryId(layout.libraryName);
            for (const MemberType& t : layout.memberTypes)
                if (t.binaryType == BinaryType::Class) LibraryId(t.libraryName);
            if (layout.hasTypes)
                U8(layout.system ? RecordType::SystemClassWithMembersAndTypes
                                 : RecordType::ClassWithMembersAndTypes);
            else
                U8(layout.system ? RecordType::SystemClassWithMembers : RecordType::ClassWithMembers);
            I32(id);
            String(layout.name);
            I32(static_cast<std::int32_t>(layout.memberNames.size()));
            for (const std::string& name : layout.memberNames)
                String(name);
            if (layout.hasTypes) {
                // Two passes are needed: the type bytes of all members come first, and then the
                // details of those that have any.
                for (const MemberType& t : layout.memberTypes)
                    U8(static_cast<std::uint8_t>(t.binaryType));
                for (const MemberType& t : layout.memberTypes)
                    TypeInfo(t);
            }
            if (!layout.system) I32(libId);
        }
        // A member declared primitive is written bare, as the metadata gives its type. Without
        // types each value has to describe itself, so it goes through RecordValue.
        for (std::size_t i = 0; i < obj.values.size(); ++i) {
            if (layout.hasTypes && layout.memberTypes[i].binaryType == BinaryType::Primitive)
                Primitive(obj.values[i], layout.memberTypes[i].primitive);
            else
                RecordValue(obj.values[i], depth);
        }
    }

    void Elements(const Object& array, std::size_t depth) {
        std::size_t nulls = 0;
        // Writes the pending run of nulls, if there is one, and resets the count. For null, null,
        // x, null the array becomes a run of 2, then x, then a single null.
        auto flush = [&] {
            if (nulls == 1) {
                U8(RecordType::ObjectNull);
            } else if (nulls > 1 && nulls < 256) {
                // The short form has one byte for the count, so it reaches 255; a run of 256 takes
                // the four-byte form.
                U8(RecordType::ObjectNullMultiple256);
                U8(static_cast<std::uint8_t>(nulls));
            } else if (nulls >= 256) {
                U8(RecordType::ObjectNullMultiple);
                I32(static_cast<std::int32_t>(nulls));
            }
            nulls = 0;
        };
        for (const Value& v : array.values) {
            if (v.IsNull()) {
                ++nulls;
                continue;
            }
            flush();
            RecordValue(v, depth);
        }
        // A run at the end of the array has no following value to flush it.
        flush();
    }

    void RecordValue(const Value& v, std::size_t depth) {
        switch (v.kind) {
        case Value::Kind::Null:
            U8(RecordType::ObjectNull);
            return;
        case Value::Kind::Primitive:
            U8(RecordType::MemberPrimitiveTyped);
            U8(static_cast<std::uint8_t>(v.type));
            Primitive(v, v.type);
            return;
        case Value::Kind::Object:
            break;
        }
        if (!v.object) throw WriteError{"an unresolved reference"};
        const Object* obj = v.object.get();
        // Records written in place get a fresh negative id on each visit and never enter the id
        // map, so they cannot be referred to again.
        if (obj->inlineValue) {
            WriteObject(*obj, ValueId(), depth + 1);
            return;
        }
        bool first = false;
        std::int32_t id = Lookup(Identity(obj), &first);
        // A string is written where it is first met and referred to afterwards. Other objects get
        // a reference even the first time, and their record follows when the queue reaches them;
        // queuing them once is also what lets cyclic graphs end.
        if (obj->kind == Object::Kind::String) {
            if (first) {
                WriteObject(*obj, id, depth + 1);
                return;
            }
        } else if (first) {
            pending.push_back(obj);
        }
        U8(RecordType::MemberReference);
        I32(id);
    }

    std::string& out;
    std::int32_t nextId = 1;
    const void* previous = nullptr;
    // Its address is what counts, not its value.
    const char emptyString = 0;
    std::unordered_map<const void*, std::int32_t> ids;
    std::unordered_map<std::string, std::int32_t> libraries;
    // Class name to the layout first written and the id of its carrier. The pointer leads into the
    // graph, so the graph must not change during a run.
    std::unordered_map<std::string, std::pair<const ClassLayout*, std::int32_t>> metadata;
    std::deque<const Object*> pending;
};

} // namespace

// On failure the output is emptied, so no partial stream is left behind. The error text is not
// touched on success.
bool Writer::Write(const std::shared_ptr<Object>& root, std::string& out, std::string* error) {
    out.clear();
    try {
        Emitter(out).Run(root);
        return true;
    } catch (const WriteError& e) {
        out.clear();
        if (error) *error = e.message;
        return false;
    }
}

} // namespace kami::nrbf
