#pragma once

#include "platform/engine/Math.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kami {

class Engine;

// Reference units are the game's design coordinates: the root canvas's reference rectangle
// (1080 × 1920), origin at its bottom-left corner, centred on the screen as the canvas is. A point
// written in them lands on the same thing at any window size.
[[nodiscard]] Vector2 ScreenToReference(const Engine& engine, Vector2 screen);
[[nodiscard]] Vector2 ReferenceToScreen(const Engine& engine, Vector2 reference);

// What a recorded session and its replay compare at each step: the screen, the nodes active in
// hierarchy, a digest of where the active nodes are and what they say, and the files of the data
// directory (the save file above all).
struct StateCheckpoint {
    std::string screen;
    std::vector<std::string> active;           // paths, tree order
    std::uint64_t layout = 0;                  // positions and scales of the active nodes
    std::uint64_t texts = 0;                   // the texts of the active nodes
    std::map<std::string, std::uint64_t> data; // file name → digest of its bytes
};

[[nodiscard]] StateCheckpoint TakeCheckpoint(const Engine& engine);
// Sixteen hex digits, as written in a scenario.
[[nodiscard]] std::string DigestText(std::uint64_t digest);
[[nodiscard]] std::uint64_t Digest(const void* bytes, std::size_t size,
                                   std::uint64_t seed = 1469598103934665603ull);

} // namespace kami
