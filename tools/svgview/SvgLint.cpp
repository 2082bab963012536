/*
 * Finds SVG constructs that would draw wrongly by running regular expressions over the raw text,
 * without parsing XML. Fixed patterns come first, then gradient definitions are collected, and
 * last each url(#...) reference is compared with them. Issues are therefore grouped by check, not
 * sorted by line.
 */
#include "tools/svgview/SvgLint.h"

#include <regex>
#include <set>

namespace kami::svgview {

namespace {

// Counts the newlines before pos, so the first line is 1.
int LineOf(const std::string& s, size_t pos) {
    int line = 1;
    for (size_t i = 0; i < pos && i < s.size(); ++i) {
        if (s[i] == '\n') ++line;
    }
    return line;
}

} // namespace

std::vector<LintIssue> LintSvg(const std::string& src) {
    std::vector<LintIssue> issues;
    auto flag = [&](const std::regex& re, const char* message) {
        for (auto it = std::sregex_iterator(src.begin(), src.end(), re); it != std::sregex_iterator(); ++it) {
            issues.push_back({LineOf(src, static_cast<size_t>(it->position())), message});
        }
    };
    // The character after the name keeps longer names such as textPath from matching.
    flag(std::regex(R"re(<text[\s>])re"), "<text> is not drawn: draw lettering as paths");
    flag(std::regex(R"re(<use[\s>/])re"), "<use> is not drawn: repeat the shape");
    flag(std::regex(R"re(<clipPath[\s>])re"), "clipPath is ignored: the clipped shape draws unclipped");
    flag(std::regex(R"re(clip-path\s*=)re"), "clip-path is ignored");
    flag(std::regex(R"re(<mask[\s>]|\smask\s*=)re"), "masks are ignored");
    // The space required before opacity leaves fill-opacity alone. The match may run over several
    // lines; the line of the opening tag is reported.
    flag(std::regex(R"re(<g\b[^>]*\sopacity\s*=)re"),
         "group opacity is applied to each child separately: overlaps darken");

    // Bounding-box gradient coordinates must be percentages; plain fractions draw the last stop.
    std::regex gradient(R"re(<(linearGradient|radialGradient)\b[^>]*>)re");
    // x1="0.5" matches, while x1="50%" does not, because the percent sign stands before the
    // closing quote.
    std::regex fraction(R"re(\s(x1|x2|y1|y2|cx|cy|r|fx|fy)\s*=\s*"\s*-?[0-9.]+\s*")re");
    std::regex userSpace(R"re(gradientUnits\s*=\s*"userSpaceOnUse")re");
    std::regex idAttr(R"re(\sid\s*=\s*"([^"]+)")re");
    std::set<std::string> defined;
    std::vector<std::pair<size_t, std::string>> gradientDefs;
    for (auto it = std::sregex_iterator(src.begin(), src.end(), gradient); it != std::sregex_iterator();
         ++it) {
        const std::string tag = it->str();
        // With userSpaceOnUse plain numbers are ordinary coordinates, so they are not flagged.
        if (!std::regex_search(tag, userSpace) && std::regex_search(tag, fraction)) {
            issues.push_back({LineOf(src, static_cast<size_t>(it->position())),
                              "gradient coordinates without % draw as the flat last stop"});
        }
        std::smatch id;
        if (std::regex_search(tag, id, idAttr)) {
            gradientDefs.emplace_back(static_cast<size_t>(it->position()), id[1].str());
        }
    }
    // References are checked only after all definitions are known, which separates a missing
    // gradient from one defined later.
    std::regex ref(R"re(url\(#([^)]+)\))re");
    for (auto it = std::sregex_iterator(src.begin(), src.end(), ref); it != std::sregex_iterator(); ++it) {
        const size_t at = static_cast<size_t>(it->position());
        const std::string name = (*it)[1].str();
        bool before = false;
        bool exists = false;
        for (const auto& [pos, id] : gradientDefs) {
            if (id == name) {
                exists = true;
                // If an id is defined more than once, one definition ahead of the reference is
                // enough.
                if (pos < at) before = true;
            }
        }
        if (!exists) {
            issues.push_back(
                {LineOf(src, at), "url(#" + name + ") names no gradient: the shape is not drawn"});
        } else if (!before) {
            issues.push_back(
                {LineOf(src, at), "gradient #" + name + " is defined after its use: the shape is not drawn"});
        }
    }
    return issues;
}

} // namespace kami::svgview
