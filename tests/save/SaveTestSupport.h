#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace savetest {

// The reference files, by name without extension.
inline const std::vector<std::string> kVectors = {"a-defaults", "b-first-start", "c-progress",
                                                  "d-hint-strings", "i-old-schema"};
inline const std::vector<std::string> kCurrentSchemaVectors = {"a-defaults", "b-first-start", "c-progress",
                                                               "d-hint-strings"};

std::string Fixture(const std::string& name);
std::filesystem::path FixturePath(const std::string& name);

// Writes streams by hand, for inputs no serializer would produce.
class Bytes {
public:
    Bytes& U8(std::uint8_t b);
    Bytes& I32(std::int32_t v);
    Bytes& Str(std::string_view s);
    Bytes& Header(std::int32_t rootId = 1);
    Bytes& Library(std::int32_t id, std::string_view name = "Lib");
    // ClassWithMembersAndTypes with members of BinaryType Object (values follow as records).
    Bytes& ObjectClass(std::int32_t id, std::string_view name,
                       std::initializer_list<std::string_view> members, std::int32_t libraryId = 2);
    Bytes& Ref(std::int32_t id);
    Bytes& End();
    std::string str() const { return data; }

private:
    std::string data;
};

} // namespace savetest
