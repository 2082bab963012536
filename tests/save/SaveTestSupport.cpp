/*
 * Loads the reference files for the save tests and builds small binary streams by hand. Each Bytes
 * method appends to one buffer and returns the object, so a chain of calls spells out the stream
 * in order. Nothing checks that order, which allows streams no writer would produce.
 */
#include "tests/save/SaveTestSupport.h"

#include "platform/store/Files.h"

#include <stdexcept>

namespace savetest {

std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(KAMISHIBAI_NRBF_FIXTURES) / name;
}

std::string Fixture(const std::string& name) {
    auto bytes = kami::ReadFile(FixturePath(name));
    // Throwing ends the test at once, instead of letting it compare against empty data.
    if (!bytes) throw std::runtime_error("missing fixture " + name);
    return *bytes;
}

Bytes& Bytes::U8(std::uint8_t b) {
    data.push_back(static_cast<char>(b));
    return *this;
}

Bytes& Bytes::I32(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    // Low byte first: 299 becomes 2B 01 00 00.
    for (int i = 0; i < 4; ++i)
        U8(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
}

Bytes& Bytes::Str(std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    // Seven bits at a time, lowest first, the high bit marking that more follow: 147 gives 93 01.
    // A length of 0 still writes one byte.
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        U8(n ? (b | 0x80) : b);
    } while (n);
    data.append(s);
    return *this;
}

Bytes& Bytes::Header(std::int32_t rootId) {
    return U8(0).I32(rootId).I32(-1).I32(1).I32(0);
}

Bytes& Bytes::Library(std::int32_t id, std::string_view name) {
    return U8(12).I32(id).Str(name);
}

Bytes& Bytes::ObjectClass(std::int32_t id, std::string_view name,
                          std::initializer_list<std::string_view> members, std::int32_t libraryId) {
    U8(5).I32(id).Str(name).I32(static_cast<std::int32_t>(members.size()));
    for (auto m : members)
        Str(m);
    for (std::size_t i = 0; i < members.size(); ++i)
        U8(2); // BinaryType Object
    return I32(libraryId);
}

Bytes& Bytes::Ref(std::int32_t id) {
    return U8(9).I32(id);
}

Bytes& Bytes::End() {
    return U8(11);
}

} // namespace savetest
