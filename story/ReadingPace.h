#pragma once

namespace ReadingPace {

// How the player likes to read, kept with the preferences: the typewriter's speed (1 slowest to
// 5 fastest, 3 the game's own pace) and whether a typed line reads on by itself after a delay.
struct Settings {
    static constexpr int kMinSpeed = 1, kMaxSpeed = 5, kDefaultSpeed = 3;
    // The delay in tenths of a second.
    static constexpr int kMinDelay = 5, kMaxDelay = 100, kDefaultDelay = 20, kDelayStep = 5;

    int speed = kDefaultSpeed;
    bool autoAdvance = false;
    int delayTenths = kDefaultDelay;

    // A letter's pause at this speed, for a line written at `basePause` seconds a letter.
    [[nodiscard]] float LetterPause(float basePause) const;
    [[nodiscard]] float Delay() const { return static_cast<float>(delayTenths) / 10.0f; }
};

// The stored settings; a value out of range falls back to its default, with a warning (said once
// per run and key).
[[nodiscard]] Settings Load();
void Store(const Settings& settings);

} // namespace ReadingPace
