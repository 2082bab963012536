#pragma once

namespace kami {

// Where the window was and how big, and whether it filled the screen, kept with the player's
// preferences so that the next start opens it the same way.
struct WindowPlacement {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool hasPosition = false;
    bool fullscreen = false;

    // The stored placement; values out of range (a size below 200 or above 16384 points, a
    // fullscreen flag other than 0 or 1) fall back to the defaults, with a warning.
    [[nodiscard]] static WindowPlacement Load(int defaultWidth, int defaultHeight);
    void Store() const;
};

} // namespace kami
