#pragma once

#include <string>

namespace kami {
class Node;
class Text;
} // namespace kami

// The timing of a strip that tells the player something for a few seconds and takes no taps:
// shown with its text (and the text logged as told to the player), hidden again once its time
// has passed (callers count it in unscaled time, so that a paused game still lets it go).
class NoticeStrip {
public:
    // Puts `notice` on the strip and shows it for `holdSeconds` (at least a tenth of a second).
    void Show(kami::Node* box, kami::Text* message, const std::string& notice, float holdSeconds,
              const std::string& what);
    // Counts `dt` off the shown time and hides the strip when it is over; true while it was up.
    bool Tick(kami::Node* box, float dt);

private:
    float left = 0;
};
