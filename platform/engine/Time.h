#pragma once

#include <cstdint>

namespace kami {

// The engine clock. Game code takes every time from here, never from the wall clock.
// `time` is the game time at the beginning of the current frame (the same all frame); inside a
// fixed step, DeltaTime() and Now() give the fixed step's values.
struct Time {
    float deltaTime = 0; // scaled, capped by maximumDeltaTime
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f; // of scaled time
    float maximumDeltaTime = 1.0f / 3.0f;
    float timeScale = 1;
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    std::int64_t frameCount = 0;
    std::int64_t fixedStepCount = 0;
    bool inFixedStep = false;

    [[nodiscard]] float DeltaTime() const { return inFixedStep ? fixedDeltaTime : deltaTime; }
    [[nodiscard]] double Now() const { return inFixedStep ? fixedTime : time; }
};

} // namespace kami
