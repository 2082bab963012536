#pragma once

#include <string>
#include <vector>

namespace kami::svgview {

// One construct in an SVG source that the game's rasteriser ignores or draws wrongly.
struct LintIssue {
    int line = 0;
    std::string message;
};

// Scans SVG source text for what the rasteriser cannot draw: text, use, clip paths, masks,
// group opacity, gradients with fractional bounding-box coordinates, gradients referenced
// before they are defined. A plain text scan: pictures are hand-written, one element per line.
std::vector<LintIssue> LintSvg(const std::string& source);

} // namespace kami::svgview
