/*
 * Runs coroutines step by step under one scheduler, which owns their frames and keeps them in
 * slots addressed by index and generation. An awaitable writes a wait kind and its condition into
 * the promise; the phase functions walk the start order and resume the routines whose condition
 * holds. Every step goes through Resume, and Finish then frees an ended routine and may resume the
 * parent waiting for it. A step may start or stop other routines, so freed slots stay unused until
 * Compact runs at the end of a phase.
 */
#include "platform/engine/RoutineScheduler.h"

#include "platform/engine/Log.h"

#include <algorithm>

namespace kami {

// Rethrows the exception in flight to learn its type. As nothing leaves this function, the
// coroutine goes on to its final suspend point and resume() does not throw into the scheduler.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        LogError(std::string("routine stopped by an exception: ") + e.what());
    } catch (...) {
        LogError("routine stopped by an exception");
    }
}

namespace {
// Fills in what the waits share. Ready compares the frame stamp with the current frame, so a wait
// for zero seconds still lasts until a later frame.
Routine::promise_type& Suspending(Routine::Handle h, WaitKind kind) {
    auto& p = h.promise();
    p.wait = kind;
    p.frame = p.scheduler->Clock().frameCount;
    return p;
}
} // namespace

bool Routine::await_suspend(Handle caller) {
    Handle child = Release();
    return caller.promise().scheduler->StartChild(child, caller);
}

void NextFrame::await_suspend(Routine::Handle h) const {
    Suspending(h, WaitKind::NextFrame);
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    auto& p = Suspending(h, WaitKind::Seconds);
    // At time 10.0 a wait of 0.5 sets `until` to 10.5, and the routine resumes in the first later
    // frame that reaches it.
    p.until = p.scheduler->Clock().time + seconds;
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    auto& p = Suspending(h, WaitKind::Realtime);
    p.until = p.scheduler->Clock().unscaledTime + seconds;
}

void WaitForFixedUpdate::await_suspend(Routine::Handle h) const {
    auto& p = Suspending(h, WaitKind::FixedUpdate);
    // Replaces the frame number with the fixed step count, which RunFixedPhase compares with this
    // field: a wait begun at step 7 is due from step 8.
    p.frame = p.scheduler->Clock().fixedStepCount;
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) const {
    Suspending(h, WaitKind::EndOfFrame);
}

void PreparePredicateWait(Routine::promise_type& p) {
    p.frame = p.scheduler->Clock().frameCount;
}

bool WaitForRoutine::await_ready() const noexcept {
    return routine.IsNull();
}

void WaitForRoutine::await_suspend(Routine::Handle h) const {
    auto& p = Suspending(h, WaitKind::Routine);
    p.awaited = routine;
}

RoutineScheduler::RoutineScheduler(const Time& t) : time(t) {
    entries.reserve(64);
    order.reserve(64);
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries)
        if (e.alive && e.handle) e.handle.destroy();
}

// Gives the frame a slot, a reused one if possible. `entries` may be reallocated here, so an Entry
// reference taken before the call must not be used after it.
std::uint32_t RoutineScheduler::Allocate(Routine::Handle h, ObjectId owner) {
    std::uint32_t index;
    if (!freeList.empty()) {
        index = freeList.back();
        freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(entries.size());
        entries.emplace_back();
    }
    Entry& e = entries[index];
    e.handle = h;
    e.owner = owner;
    e.parent = e.child = UINT32_MAX;
    e.alive = true;
    e.running = false;
    e.stopRequested = false;
    auto& p = h.promise();
    p.scheduler = this;
    p.self = {index, e.generation};
    order.push_back(index);
    ++live;
    return index;
}

// The first step runs inside this call, so the handle is built before Resume; the routine may
// already have ended when the caller gets it.
RoutineHandle RoutineScheduler::Start(Routine routine, ObjectId owner) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    std::uint32_t index = Allocate(h, owner);
    RoutineHandle handle{index, entries[index].generation};
    Resume(index);
    return handle;
}

// The child runs its first step inside the parent's co_await and takes the parent's owner, so
// StopAll reaches both. The links are set before Resume because Finish and Stop read them during
// that step.
bool RoutineScheduler::StartChild(Routine::Handle child, Routine::Handle parent) {
    std::uint32_t parentIndex = parent.promise().self.index;
    std::uint32_t index = Allocate(child, entries[parentIndex].owner);
    entries[index].parent = parentIndex;
    entries[parentIndex].child = index;
    parent.promise().wait = WaitKind::Child;
    std::uint32_t generation = entries[index].generation;
    Resume(index);
    // Finished (or stopped) during its first step: the parent goes on without suspending.
    bool stillRunning = entries[index].alive && entries[index].generation == generation;
    // A parent stopped meanwhile suspends here and is destroyed when its step returns.
    if (entries[parentIndex].stopRequested) return true;
    if (!stillRunning) entries[parentIndex].child = UINT32_MAX;
    return stillRunning;
}

void RoutineScheduler::Resume(std::uint32_t index) {
    Entry& e = entries[index];
    Routine::Handle h = e.handle;
    h.promise().wait = WaitKind::None;
    e.running = true;
    h.resume();
    Entry& after = entries[index]; // entries may have grown during the step
    after.running = false;
    // Stop only marks a running entry, so the frame and its promise still exist here even if the
    // step stopped its own routine.
    if (after.stopRequested || h.promise().finished) Finish(index);
}

// Ends a routine and, if its parent is suspended on it, resumes the parent at once. The values
// needed later are copied before Free, which clears the slot. A stopped child does not wake its
// parent.
void RoutineScheduler::Finish(std::uint32_t index) {
    Entry& e = entries[index];
    const bool stopped = e.stopRequested;
    const std::uint32_t parent = e.parent;
    const bool resumedByCaller = parent != UINT32_MAX && entries[parent].running;
    Free(index);
    if (parent == UINT32_MAX) return;
    Entry& p = entries[parent];
    if (!p.alive || p.child != index) return;
    p.child = UINT32_MAX;
    // A child that ended inside its parent's co_await returns there (StartChild sees it).
    if (resumedByCaller || stopped) return;
    if (p.handle.promise().wait == WaitKind::Child) Resume(parent);
}

// The bookkeeping is done before destroy(), because destructors of the routine's locals may call
// back into the scheduler and must find the slot dead.
void RoutineScheduler::Free(std::uint32_t index) {
    Entry& e = entries[index];
    if (!e.alive) return;
    e.alive = false;
    Routine::Handle h = e.handle;
    e.handle = {};
    // Makes old handles stale: once slot 5 of generation 3 is freed, {5, 3} no longer matches
    // generation 4. Zero is skipped on wrap-around.
    if (++e.generation == 0) e.generation = 1;
    retired.push_back(index); // reusable only after Compact, so `order` never holds an index twice
    --live;
    needsCompact = true;
    if (h) h.destroy();
}

// Stops the nested child first, then the routine itself. A handle that is null, out of range or
// stale has no effect.
void RoutineScheduler::Stop(RoutineHandle handle) {
    if (handle.IsNull() || handle.index >= entries.size()) return;
    Entry& e = entries[handle.index];
    if (!e.alive || e.generation != handle.generation) return;
    if (e.child != UINT32_MAX) {
        Entry& c = entries[e.child];
        if (c.alive) Stop({e.child, c.generation});
    }
    // Looked up again, since destroying the child can run code that grows `entries` or ends this
    // routine.
    Entry& again = entries[handle.index];
    if (!again.alive) return;
    if (again.running) {
        again.stopRequested = true;
        return;
    }
    const std::uint32_t parent = again.parent;
    Free(handle.index);
    if (parent != UINT32_MAX && entries[parent].alive && entries[parent].child == handle.index)
        entries[parent].child = UINT32_MAX;
}

void RoutineScheduler::StopAll(ObjectId owner) {
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        if (e.alive && e.owner == owner && !e.stopRequested) Stop({i, e.generation});
    }
}

void RoutineScheduler::StopEverything() {
    for (std::uint32_t i = 0; i < entries.size(); ++i)
        if (entries[i].alive) Stop({i, entries[i].generation});
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return !handle.IsNull() && handle.index < entries.size() && entries[handle.index].alive &&
           entries[handle.index].generation == handle.generation;
}

// Time waits count a wake-up time reached within a microsecond as reached: frame times summed
// in floating point land a hair either side of the exact value.
constexpr double kTimeTolerance = 1e-6;

bool RoutineScheduler::Ready(const Entry& e) const {
    const auto& p = e.handle.promise();
    switch (p.wait) {
    case WaitKind::NextFrame:
        return time.frameCount > p.frame;
    case WaitKind::Seconds:
        return time.frameCount > p.frame && time.time + kTimeTolerance >= p.until;
    case WaitKind::Realtime:
        return time.frameCount > p.frame && time.unscaledTime + kTimeTolerance >= p.until;
    case WaitKind::Predicate:
        return time.frameCount > p.frame && p.predicate(p.predicateState) != p.predicateWhile;
    case WaitKind::Routine:
        return !IsRunning(p.awaited);
    default:
        return false;
    }
}

void RoutineScheduler::RunFramePhase() {
    // The count is taken first, so routines started during the pass, which have had their first
    // step, wait for the next one. Compact comes after the loop, so positions in `order` stay put
    // meanwhile.
    const std::size_t count = order.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t index = order[i];
        Entry& e = entries[index];
        if (!e.alive || e.running || e.stopRequested) continue;
        if (Ready(e)) Resume(index);
    }
    Compact();
}

void RoutineScheduler::RunFixedPhase() {
    const std::size_t count = order.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t index = order[i];
        Entry& e = entries[index];
        if (!e.alive || e.running || e.stopRequested) continue;
        const auto& p = e.handle.promise();
        if (p.wait == WaitKind::FixedUpdate && time.fixedStepCount > p.frame) Resume(index);
    }
    Compact();
}

void RoutineScheduler::RunEndOfFrame() {
    const std::size_t count = order.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t index = order[i];
        Entry& e = entries[index];
        if (!e.alive || e.running || e.stopRequested) continue;
        // No stamp is compared: each index stands in `order` once, so a routine that waits for the
        // end of frame again is left for the next pass.
        if (e.handle.promise().wait == WaitKind::EndOfFrame) Resume(index);
    }
    Compact();
}

// Drops dead entries from `order` before their slots become free, so a reused slot is listed once,
// at its new place in the start order.
void RoutineScheduler::Compact() {
    if (!needsCompact) return;
    needsCompact = false;
    std::erase_if(order, [this](std::uint32_t i) { return !entries[i].alive; });
    freeList.insert(freeList.end(), retired.begin(), retired.end());
    retired.clear();
}

void RoutineScheduler::ForEachRunning(const std::function<void(ObjectId owner, bool nested)>& fn) const {
    for (std::uint32_t i : order)
        if (i < entries.size() && entries[i].alive && !entries[i].stopRequested)
            fn(entries[i].owner, entries[i].child != UINT32_MAX);
}

} // namespace kami
