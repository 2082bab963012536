#pragma once

#include "platform/engine/TypeRegistry.h"

#include <filesystem>

namespace kami {

// A font file that content names to prefer over the system's faces (a collection file with
// several faces names the face by index).
struct Font final : Asset {
    static constexpr const char* AssetKind = "font";
    std::filesystem::path file;
    int faceIndex = 0;
};

} // namespace kami
