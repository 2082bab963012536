/*
 * Keeps one countdown: Show sets it and raises the box, Tick lowers it and hides the box when it
 * runs out.
 */
#include "core/NoticeStrip.h"

#include "platform/engine/Log.h"
#include "platform/engine/Node.h"
#include "platform/ui/Text.h"

#include <algorithm>

void NoticeStrip::Show(kami::Node* box, kami::Text* message, const std::string& notice, float holdSeconds,
                       const std::string& what) {
    if (message) message->text = notice;
    std::string line = notice;
    std::replace(line.begin(), line.end(), '\n', ' ');
    kami::LogInfo(what + " notice shown to the player: " + line);
    if (box) box->SetActive(true);
    left = std::max(holdSeconds, 0.1f);
}

bool NoticeStrip::Tick(kami::Node* box, float dt) {
    if (left <= 0) return false;
    left -= dt;
    if (left <= 0 && box) box->SetActive(false);
    // Still true for the call that hides the box; false starts with the next one.
    return true;
}
