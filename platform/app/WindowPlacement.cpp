/*
 * Reads the window's placement from the preferences, checking each value's range, and writes it
 * back. A missing key quietly gives the fallback, while an out-of-range value also clears the
 * caller's flag, so related values can be dropped together.
 */
#include "platform/app/WindowPlacement.h"

#include "platform/engine/Log.h"
#include "platform/store/Preferences.h"

#include <string>

namespace kami {
namespace {

constexpr const char* kX = "Window.X";
constexpr const char* kY = "Window.Y";
constexpr const char* kWidth = "Window.Width";
constexpr const char* kHeight = "Window.Height";
constexpr const char* kFullscreen = "Window.Fullscreen";
constexpr int kMinSize = 200, kMaxSize = 16384, kMaxOffset = 1 << 20;

// The stored value when it lies in [low, high]; the fallback otherwise, said in the log.
int Checked(const char* key, int low, int high, int fallback, bool& ok) {
    if (!Preferences::HasKey(key)) return fallback;
    const int v = Preferences::GetInt(key, fallback);
    if (v >= low && v <= high) return v;
    LogWarning(std::string("the stored ") + key + " " + std::to_string(v) + " is not in " +
               std::to_string(low) + ".." + std::to_string(high) + "; using the default");
    ok = false;
    return fallback;
}

} // namespace

WindowPlacement WindowPlacement::Load(int defaultWidth, int defaultHeight) {
    WindowPlacement p;
    bool sizeOk = true, positionOk = true, flagOk = true;
    p.width = Checked(kWidth, kMinSize, kMaxSize, defaultWidth, sizeOk);
    p.height = Checked(kHeight, kMinSize, kMaxSize, defaultHeight, sizeOk);
    // With defaults of 540 by 960, a stored 800 by 100 opens as 540 by 960, not 800 by 960.
    if (!sizeOk) p.width = defaultWidth, p.height = defaultHeight; // never half of a stored size
    // Negative coordinates are valid: a display left of or above the main one has them.
    p.x = Checked(kX, -kMaxOffset, kMaxOffset, 0, positionOk);
    p.y = Checked(kY, -kMaxOffset, kMaxOffset, 0, positionOk);
    p.hasPosition = positionOk && Preferences::HasKey(kX) && Preferences::HasKey(kY);
    p.fullscreen = Checked(kFullscreen, 0, 1, 0, flagOk) == 1;
    return p;
}

void WindowPlacement::Store() const {
    // A size under the minimum is not written, so the size stored earlier stays; the same goes for
    // the position when there is none.
    if (width >= kMinSize && height >= kMinSize) {
        Preferences::SetInt(kWidth, width);
        Preferences::SetInt(kHeight, height);
    }
    if (hasPosition) {
        Preferences::SetInt(kX, x);
        Preferences::SetInt(kY, y);
    }
    Preferences::SetInt(kFullscreen, fullscreen ? 1 : 0);
}

} // namespace kami
