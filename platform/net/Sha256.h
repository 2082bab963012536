#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kami {

// SHA-256 of a byte stream fed in pieces of any size.
class Sha256 final {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void Update(std::string_view bytes);
    // The digest of everything fed; the object must not be fed afterwards.
    [[nodiscard]] Digest Final();

    [[nodiscard]] static std::string Hex(const Digest& digest);
    // 64 hexadecimal digits (either case); nothing for anything else.
    [[nodiscard]] static std::optional<Digest> ParseHex(std::string_view text);

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state;
    std::array<std::uint8_t, 64> buffer{};
    std::size_t buffered = 0;
    std::uint64_t length = 0; // bytes
};

} // namespace kami
