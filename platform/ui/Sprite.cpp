/*
 * Turns the bytes of a picture into a Sprite and works out its natural size without decoding any
 * pixels. FromFile reads the whole file and hands it to FromBytes, which tells PNG from SVG by
 * content, not by file extension, and takes the size from the PNG header or the opening svg tag.
 * Failure gives a null pointer and a message in `error`; success leaves `error` untouched.
 * TakeFrom moves a freshly loaded picture into an existing sprite.
 */
#include "platform/ui/Sprite.h"

#include "platform/content/Assets.h"
#include "platform/store/Files.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace kami {
namespace {

constexpr std::uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// PNG stores its integers high byte first, so the bytes 00 00 01 00 give 256 whatever the
// machine's own byte order.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// A length attribute in CSS pixels (96 per inch, as the rasteriser counts); 0 when missing or
// relative (a percentage says nothing about the picture's own size).
float SvgLength(std::string_view tag, std::string_view name) {
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        // The name must start the tag or follow white space, so the `width` inside `stroke-width`
        // is passed over and the search goes on.
        bool boundary = at == 0 || std::isspace(static_cast<unsigned char>(tag[at - 1]));
        std::size_t p = at + name.size();
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p])))
            ++p;
        if (!boundary || p >= tag.size() || tag[p] != '=') {
            at = p;
            continue;
        }
        ++p;
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p])))
            ++p;
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) return 0;
        char quote = tag[p++];
        std::size_t end = tag.find(quote, p);
        if (end == std::string_view::npos) return 0;
        std::string value(tag.substr(p, end - p));
        char* unit = nullptr;
        float v = std::strtof(value.c_str(), &unit);
        std::string_view u = unit ? std::string_view(unit) : std::string_view();
        while (!u.empty() && std::isspace(static_cast<unsigned char>(u.front())))
            u.remove_prefix(1);
        // A bare number counts as pixels; other units are scaled to 96 pixels an inch, so 72pt
        // gives 96 and 2pc gives 32.
        if (u.empty() || u.starts_with("px")) return v;
        if (u.starts_with("pt")) return v * 96.0f / 72.0f;
        if (u.starts_with("pc")) return v * 16.0f;
        if (u.starts_with("mm")) return v * 96.0f / 25.4f;
        if (u.starts_with("cm")) return v * 96.0f / 2.54f;
        if (u.starts_with("in")) return v * 96.0f;
        return 0;
    }
    return 0;
}

// Takes the third and fourth numbers of the box: `0 0 48 24` gives 48 by 24. True only when all
// four parse and both sizes are above zero, so the caller can divide by either.
bool SvgViewBox(std::string_view tag, float& w, float& h) {
    std::size_t at = tag.find("viewBox");
    if (at == std::string_view::npos) return false;
    std::size_t q = tag.find_first_of("\"'", at);
    if (q == std::string_view::npos) return false;
    std::string value(tag.substr(q + 1, tag.find(tag[q], q + 1) - q - 1));
    // Commas may separate the numbers, but strtof skips only white space.
    for (char& c : value)
        if (c == ',') c = ' ';
    float v[4];
    const char* p = value.c_str();
    for (float& x : v) {
        char* end = nullptr;
        x = std::strtof(p, &end);
        if (end == p) return false;
        p = end;
    }
    w = v[2];
    h = v[3];
    return w > 0 && h > 0;
}

} // namespace

std::shared_ptr<Sprite> Sprite::FromBytes(std::vector<std::uint8_t> bytes, std::string name,
                                          std::string& error) {
    auto sprite = std::make_shared<Sprite>();
    sprite->path = std::move(name);
    // Width sits at byte 16 and height at byte 20, four bytes each, hence the minimum of 24. The
    // size test comes first so that the comparisons stay inside the buffer.
    if (bytes.size() >= 24 && std::memcmp(bytes.data(), kPngMagic, 8) == 0 &&
        std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
        sprite->format = Format::Png;
        sprite->nativeSize = {static_cast<float>(BigEndian32(bytes.data() + 16)),
                              static_cast<float>(BigEndian32(bytes.data() + 20))};
        if (sprite->nativeSize.x <= 0 || sprite->nativeSize.y <= 0) {
            error = sprite->path + ": the PNG has no pixels";
            return nullptr;
        }
    } else {
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::size_t open = text.find("<svg");
        std::size_t close = open == std::string_view::npos ? open : text.find('>', open);
        if (close == std::string_view::npos) {
            error = sprite->path + ": neither a PNG nor an SVG picture";
            return nullptr;
        }
        std::string_view tag = text.substr(open, close - open);
        sprite->format = Format::Svg;
        float w = SvgLength(tag, "width"), h = SvgLength(tag, "height");
        float vw = 0, vh = 0;
        bool box = SvgViewBox(tag, vw, vh);
        // The viewBox fills in what is missing: both sides when neither is given, or one side by
        // aspect ratio. With a height of 12 and a box of 48 by 24, the width becomes 12 * 48 / 24
        // = 24.
        if (w <= 0 && h <= 0 && box)
            w = vw, h = vh;
        else if (w <= 0 && box)
            w = h * vw / vh;
        else if (h <= 0 && box)
            h = w * vh / vw;
        if (w <= 0 || h <= 0) {
            error = sprite->path + ": the SVG gives no size (width/height or viewBox)";
            return nullptr;
        }
        sprite->nativeSize = {w, h};
    }
    // Moved last, since all the parsing above reads from this buffer.
    sprite->bytes = std::move(bytes);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::FromFile(const std::filesystem::path& file, std::string& error) {
    // Binary mode keeps the bytes as stored; newline translation could alter a PNG, whose
    // signature itself holds a carriage return and a line feed.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read picture " + file.string();
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromBytes(std::move(bytes), file.string(), error);
}

bool Sprite::TakeFrom(Asset& fresh) {
    auto* other = dynamic_cast<Sprite*>(&fresh);
    if (!other) return false;
    // `path` keeps its value, and `fresh` gives up its bytes.
    format = other->format;
    bytes = std::move(other->bytes);
    nativeSize = other->nativeSize;
    return true;
}

} // namespace kami
