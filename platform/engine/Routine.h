#pragma once

#include "platform/engine/Object.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

namespace kami {

class RoutineScheduler;

// Identifies one run of a routine. Stale handles (finished or stopped runs) are harmless.
struct RoutineHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0; // 0: no routine
    [[nodiscard]] bool IsNull() const { return generation == 0; }
    explicit operator bool() const { return generation != 0; }
    constexpr bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind : std::uint8_t {
    None,        // ready now (just started)
    NextFrame,   // any later frame, in the routine phase
    Seconds,     // game (scaled) time
    Realtime,    // unscaled time
    FixedUpdate, // after the next fixed step
    EndOfFrame,  // end of this frame
    Predicate,   // each routine phase until the predicate says go
    Child,       // a nested routine started for this one
    Routine,     // another, independent routine
};

// A routine: a C++20 coroutine owned by a component. Write it as a member returning Routine
// and start it with Component::StartRoutine, or await it from another routine (nested).
// Parameters are copied into the routine; pass strings by value, never by reference.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;
        std::int64_t frame = 0;
        bool (*predicate)(void*) = nullptr;
        void* predicateState = nullptr;
        bool predicateWhile = false;
        RoutineHandle awaited;
        RoutineHandle self;
        RoutineScheduler* scheduler = nullptr;
        bool finished = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            finished = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }
    [[nodiscard]] Handle Release() { return std::exchange(handle, {}); }

    // Awaiting a routine from a routine runs it as a nested step: the caller resumes when it ends.
    bool await_ready() const noexcept { return !handle; }
    bool await_suspend(Handle caller);
    void await_resume() const noexcept {}

private:
    Handle handle;
};

// ---- awaitables -------------------------------------------------------------------------------
// Every awaitable is trivially destructible: nothing in a co_await expression owns resources.

// The next frame (the routine phase of any later frame).
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// `seconds` of game time, counted from this frame's time; resumes on the first frame whose time
// has reached it. Frozen while the time scale is 0.
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Like WaitForSeconds on unscaled time: runs on at time scale 0.
struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits until (or while) the predicate holds, checked once per frame after Update. The predicate
// must be trivially destructible: capture by reference or `this`; owned state lives in the routine.
template <class F> struct PredicateWait {
    static_assert(std::is_trivially_destructible_v<F>, "capture by reference in routine predicates");
    F predicate;
    bool whileTrue;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        auto& p = h.promise();
        p.wait = WaitKind::Predicate;
        p.predicate = [](void* state) { return (*static_cast<F*>(state))(); };
        p.predicateState = &predicate;
        p.predicateWhile = whileTrue;
        Prepare(p);
    }
    void await_resume() const noexcept {}
    static void Prepare(Routine::promise_type& p);
};
void PreparePredicateWait(Routine::promise_type& p);
template <class F> void PredicateWait<F>::Prepare(Routine::promise_type& p) {
    PreparePredicateWait(p);
}

template <class F> PredicateWait<std::decay_t<F>> WaitUntil(F&& f) {
    return {std::forward<F>(f), false};
}
template <class F> PredicateWait<std::decay_t<F>> WaitWhile(F&& f) {
    return {std::forward<F>(f), true};
}

// Waits for an independent routine (started with StartRoutine) to finish or be stopped.
struct WaitForRoutine {
    RoutineHandle routine;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

static_assert(std::is_trivially_destructible_v<NextFrame> &&
              std::is_trivially_destructible_v<WaitForSeconds> &&
              std::is_trivially_destructible_v<WaitForSecondsRealtime> &&
              std::is_trivially_destructible_v<WaitForFixedUpdate> &&
              std::is_trivially_destructible_v<WaitForEndOfFrame> &&
              std::is_trivially_destructible_v<WaitForRoutine>);

} // namespace kami
