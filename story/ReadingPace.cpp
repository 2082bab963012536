/*
 * Loads and stores the reading pace, keeping each number within its range both ways, and turns the
 * speed into a pause per letter.
 */
#include "story/ReadingPace.h"

#include "platform/engine/Log.h"
#include "platform/store/Preferences.h"

#include <algorithm>
#include <string>

namespace ReadingPace {
namespace {

constexpr const char* kSpeed = "Reading.TextSpeed";
constexpr const char* kAuto = "Reading.AutoAdvance";
constexpr const char* kDelay = "Reading.AutoDelay";

// A missing key gives the fallback silently; a stored value outside low..high gives it with a
// warning. The preference itself is not corrected.
int Checked(const char* key, int low, int high, int fallback) {
    if (!kami::Preferences::HasKey(key)) return fallback;
    const int v = kami::Preferences::GetInt(key, fallback);
    if (v >= low && v <= high) return v;
    kami::Log::Once(std::string("reading-pace-") + key + std::to_string(v), kami::LogLevel::Warning,
                    std::string("the stored ") + key + " " + std::to_string(v) + " is not in " +
                        std::to_string(low) + ".." + std::to_string(high) + "; using " +
                        std::to_string(fallback));
    return fallback;
}

} // namespace

float Settings::LetterPause(float basePause) const {
    // Slowest to fastest; the middle is the line's own pace.
    static constexpr float kScale[] = {2.0f, 1.5f, 1.0f, 0.5f, 0.2f};
    // The clamp keeps the index inside the table even if speed was set by hand. Speed 4 gives
    // index 3, so a base pause of 0.04 becomes 0.02.
    return basePause * kScale[std::clamp(speed, kMinSpeed, kMaxSpeed) - kMinSpeed];
}

Settings Load() {
    Settings s;
    s.speed = Checked(kSpeed, Settings::kMinSpeed, Settings::kMaxSpeed, Settings::kDefaultSpeed);
    // A stored 2 is out of range and so reads as off.
    s.autoAdvance = Checked(kAuto, 0, 1, 0) == 1;
    s.delayTenths = Checked(kDelay, Settings::kMinDelay, Settings::kMaxDelay, Settings::kDefaultDelay);
    return s;
}

void Store(const Settings& s) {
    kami::Preferences::SetInt(kSpeed, std::clamp(s.speed, Settings::kMinSpeed, Settings::kMaxSpeed));
    kami::Preferences::SetInt(kAuto, s.autoAdvance ? 1 : 0);
    kami::Preferences::SetInt(kDelay, std::clamp(s.delayTenths, Settings::kMinDelay, Settings::kMaxDelay));
}

} // namespace ReadingPace
