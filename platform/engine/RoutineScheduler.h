#pragma once

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Time.h"

#include <functional>
#include <vector>

namespace kami {

// Runs the routines of one engine. Routines resume in start order within each phase. A routine
// that stops itself (or whose node it deactivates) is destroyed once its current step returns.
class RoutineScheduler final {
public:
    explicit RoutineScheduler(const Time& time);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Routine routine, ObjectId owner);
    void Stop(RoutineHandle handle);
    void StopAll(ObjectId owner);
    void StopEverything();
    [[nodiscard]] bool IsRunning(RoutineHandle handle) const;
    [[nodiscard]] std::size_t Count() const { return live; }
    // Every running routine, in start order: the component that owns it, and whether it waits
    // for a nested routine of its own (developer inspector).
    void ForEachRunning(const std::function<void(ObjectId owner, bool nested)>& fn) const;

    void RunFramePhase(); // after Update: next-frame, seconds and predicate waits
    void RunFixedPhase(); // after each fixed step
    void RunEndOfFrame();

    [[nodiscard]] const Time& Clock() const { return time; }

    // For awaitables: a nested routine started by the routine `parent`. Returns false when it
    // finished at once (the parent then does not suspend).
    bool StartChild(Routine::Handle child, Routine::Handle parent);

private:
    struct Entry {
        Routine::Handle handle;
        ObjectId owner;
        std::uint32_t generation = 1;
        std::uint32_t parent = UINT32_MAX; // entry waiting on this one as its nested child
        std::uint32_t child = UINT32_MAX;
        bool alive = false;
        bool running = false;
        bool stopRequested = false;
    };

    std::uint32_t Allocate(Routine::Handle h, ObjectId owner);
    void Resume(std::uint32_t index);
    void Finish(std::uint32_t index);
    void Free(std::uint32_t index);
    [[nodiscard]] bool Ready(const Entry& e) const;
    void Compact();

    const Time& time;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> freeList;
    std::vector<std::uint32_t> retired;
    std::vector<std::uint32_t> order; // start order; dead entries removed by Compact
    std::size_t live = 0;
    bool needsCompact = false;
};

} // namespace kami
