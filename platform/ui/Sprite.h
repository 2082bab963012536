#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/TypeRegistry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kami {

// A picture: the bytes of an SVG or PNG file. The renderer rasterises an SVG at the size it is
// drawn, so one asset serves every size.
struct Sprite final : Asset {
    static constexpr const char* AssetKind = "sprite";

    enum class Format { Png, Svg };
    Format format = Format::Png;
    std::vector<std::uint8_t> bytes;
    // Size in pixels at its natural scale (an SVG's width and height).
    Vector2 nativeSize{};

    // Reads a picture file; null with `error` when it is neither a PNG nor an SVG or is damaged.
    [[nodiscard]] static std::shared_ptr<Sprite> FromFile(const std::filesystem::path& file,
                                                          std::string& error);
    [[nodiscard]] static std::shared_ptr<Sprite> FromBytes(std::vector<std::uint8_t> bytes, std::string name,
                                                           std::string& error);
    // The new bytes come in a new buffer, which tells the renderer to rasterise them anew.
    bool TakeFrom(Asset& fresh) override;
};

} // namespace kami
