/*
 * Reduces the state of a running game to a StateCheckpoint that can be compared piece by piece,
 * and converts points between screen pixels and reference units. TakeCheckpoint walks the active
 * nodes root by root, chaining their paths, places and texts into two running digests, and adds a
 * digest for each data file it can read. Recorder writes these values and Runner compares them, so
 * changing what is hashed makes existing recordings differ.
 */
#include "platform/app/Replay.h"

#include "platform/engine/Engine.h"
#include "platform/store/Files.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace kami {
namespace {

struct Frame {
    Vector2 reference{1080, 1920};
    float scale = 1;
};

// The root canvas that lays out the game, and its scale on this screen.
Frame CanvasFrame(const Engine& engine) {
    // The first root with a Canvas decides. With none, height alone gives the scale: a screen 960
    // high over 1920 gives 0.5, and a height of zero gives 1, so that the conversions do not
    // divide by zero.
    Frame f;
    for (const auto& root : engine.Roots())
        if (const auto* canvas = root->GetComponent<Canvas>()) {
            f.reference = canvas->referenceResolution;
            f.scale = canvas->ScaleFactor(engine.screenSize);
            return f;
        }
    f.scale = engine.screenSize.y > 0 ? engine.screenSize.y / f.reference.y : 1;
    return f;
}

std::uint64_t Mix(std::uint64_t h, const std::string& s) {
    return Digest(s.data(), s.size() + 1, h); // the terminator keeps "ab"+"c" apart from "a"+"bc"
}

void Walk(const Node& node, StateCheckpoint& c, std::uint64_t& layout, std::uint64_t& texts) {
    // An inactive node ends the walk for its whole subtree. The digests are references that run on
    // through children and roots, so the order of the nodes counts as well as their content.
    if (!node.ActiveInHierarchy()) return;
    const std::string path = node.Path();
    c.active.push_back(path);
    // Whole design units: what a player can tell apart, and the same at any window size.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.0f %.0f %.2f %.2f", node.rect.anchoredPosition.x,
                  node.rect.anchoredPosition.y, node.rect.localScale.x, node.rect.localScale.y);
    layout = Mix(Mix(layout, path), buf);
    if (const auto* text = node.GetComponent<Text>(); text && text->Enabled())
        texts = Mix(Mix(texts, path), text->text);
    for (const auto& child : node.Children())
        Walk(*child, c, layout, texts);
}

} // namespace

Vector2 ScreenToReference(const Engine& engine, Vector2 p) {
    const Frame f = CanvasFrame(engine);
    // The two rectangles share their centre. On a 540 by 960 screen at scale 0.5 the corner (0, 0)
    // becomes -270 / 0.5 + 540 = 0 across and -480 / 0.5 + 960 = 0 up.
    return {(p.x - engine.screenSize.x * 0.5f) / f.scale + f.reference.x * 0.5f,
            (p.y - engine.screenSize.y * 0.5f) / f.scale + f.reference.y * 0.5f};
}

Vector2 ReferenceToScreen(const Engine& engine, Vector2 r) {
    const Frame f = CanvasFrame(engine);
    return {(r.x - f.reference.x * 0.5f) * f.scale + engine.screenSize.x * 0.5f,
            (r.y - f.reference.y * 0.5f) * f.scale + engine.screenSize.y * 0.5f};
}

std::uint64_t Digest(const void* bytes, std::size_t size, std::uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::string DigestText(std::uint64_t digest) {
    char buf[17];
    // Padding with zeros to a fixed width lets digests be compared as strings: 255 gives
    // 00000000000000ff. The 17th byte holds the terminator.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(digest));
    return buf;
}

StateCheckpoint TakeCheckpoint(const Engine& engine) {
    StateCheckpoint c;
    c.screen = engine.CurrentScreen();
    std::uint64_t layout = 1469598103934665603ull, texts = 1469598103934665603ull;
    for (const auto& root : engine.Roots())
        Walk(*root, c, layout, texts);
    c.layout = layout;
    c.texts = texts;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = PersistentData::Directory();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        // A replacement caught half-way is not part of what the game keeps.
        if (name.find(".tmp.") != std::string::npos) continue;
        if (auto bytes = ReadFile(it->path())) c.data[name] = Digest(bytes->data(), bytes->size());
    }
    return c;
}

} // namespace kami
