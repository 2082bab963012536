/*
 * Carries out file replacements either inline or on one background thread that takes jobs from a
 * queue. Write queues a job, the thread's Loop writes it with the lock released and puts its
 * callbacks and result in a finished list, and Deliver takes that list and runs the callbacks. One
 * mutex guards the queue, the running job and the finished list. The thread is started by a write
 * when none is running and ends after a short idle time.
 */
#include "platform/store/DiskWriter.h"

#include "platform/store/Files.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace kami {
namespace fs = std::filesystem;

namespace {

struct Job {
    fs::path path;
    std::string bytes;
    std::optional<fs::path> backup;
    std::vector<DiskWriter::Done> done;

    // Paths are compared as written, so "a" and "./a" count as different files.
    [[nodiscard]] bool Touches(const fs::path& file) const {
        return path == file || (backup && *backup == file);
    }
};

struct Finished {
    std::vector<DiskWriter::Done> done;
    WriteResult result;
};

WriteResult Run(const Job& job) {
    WriteResult r;
    r.ok = WriteFileAtomicNow(job.path, job.bytes, &r.error, job.backup ? &*job.backup : nullptr,
                              &r.errorNumber);
    return r;
}

struct State {
    std::mutex lock;
    std::condition_variable wake;  // a job came, or the thread is to end
    std::condition_variable moved; // a job finished
    std::deque<Job> queue;
    std::optional<Job> running; // path and backup of the job being written (its bytes moved out)
    // Holds results in the order of writing until Deliver or the full Flush collects them.
    std::vector<Finished> finished;
    std::thread thread;
    bool background = false;
    bool stop = false;
    bool ended = false; // the thread ended by itself, idle

    // Must join before the members go, as destroying a joinable std::thread ends the program.
    // Waiting jobs are still written here, but their callbacks are not run.
    ~State() { Stop(); }

    void Stop() {
        {
            // The flag is set under the lock so that the thread cannot miss it between testing its
            // condition and going to sleep. The join comes after the lock is released, because the
            // thread needs the lock to finish.
            std::lock_guard guard(lock);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
        stop = false;
        ended = false;
    }

    // With the lock held: a thread to take the queue.
    void StartLocked() {
        if (thread.joinable() && !ended) return;
        // Cannot deadlock although the caller holds the lock: `ended` is set under that lock as
        // the thread's last act, so whoever sees it true knows the thread has already let the lock
        // go.
        if (thread.joinable()) thread.join(); // it has returned, or is about to
        ended = false;
        thread = std::thread([this] { Loop(); });
    }

    void Loop() {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "disk writer");
#endif
        std::unique_lock guard(lock);
        for (;;) {
            // Idle for a while, the thread ends; the next write starts another.
            if (!wake.wait_for(guard, std::chrono::seconds(2), [&] { return stop || !queue.empty(); })) {
                ended = true;
                return;
            }
            // Ending, the thread first writes everything still waiting.
            if (queue.empty()) return;
            Job job = std::move(queue.front());
            queue.pop_front();
            // Once off the queue, the job would be invisible to BusyLocked without this record,
            // and a reader could open the file before its new bytes are there.
            running = Job{job.path, {}, job.backup, {}};
            // The disk work runs unlocked, so that Write can go on queueing meanwhile.
            guard.unlock();
            WriteResult result = Run(job);
            guard.lock();
            running.reset();
            finished.push_back({std::move(job.done), std::move(result)});
            moved.notify_all();
        }
    }

    [[nodiscard]] bool BusyLocked(const fs::path* file) const {
        if (running && (!file || running->Touches(*file))) return true;
        for (const Job& job : queue)
            if (!file || job.Touches(*file)) return true;
        return false;
    }

    // The wait releases the lock while it sleeps, letting the thread progress. A waiting job has a
    // thread to take it, since Write queues and starts under one lock.
    void WaitLocked(std::unique_lock<std::mutex>& guard, const fs::path* file) {
        moved.wait(guard, [&] { return !BusyLocked(file); });
    }
};

State& Writer() {
    static State state;
    return state;
}

// Call without the lock held: a callback may itself call Write or Flush, which take it.
void DeliverAll(std::vector<Finished> now) {
    for (Finished& f : now)
        for (auto& done : f.done)
            if (done) done(f.result);
}

} // namespace

// Three failures with the same text in a row print one line; a different text prints another. The
// first success after them prints the recovery and clears `failure`.
bool ReportRetriedWrite(const WriteResult& result, std::string& failure, const char* what) {
    if (result.ok) {
        if (!failure.empty()) std::fprintf(stderr, "%s saved again\n", what);
        failure.clear();
        return true;
    }
    if (result.error != failure) {
        std::fprintf(stderr, "%s not saved (retried until saved): %s\n", what, result.error.c_str());
        failure = result.error;
    }
    return false;
}

void DiskWriter::Write(fs::path path, std::string bytes, std::optional<fs::path> backup, Done done) {
    State& s = Writer();
    Job job{std::move(path), std::move(bytes), std::move(backup), {}};
    if (done) job.done.push_back(std::move(done));
    {
        std::lock_guard guard(s.lock);
        if (s.background) {
            // A write of the same path still waiting is replaced; its callers hear this one.
            for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
                if (it->path != job.path) continue;
                // The older callbacks go in front, so they run in the order of their calls.
                job.done.insert(job.done.begin(), std::make_move_iterator(it->done.begin()),
                                std::make_move_iterator(it->done.end()));
                // Otherwise the replaced write's request to keep the old file would be lost.
                if (!job.backup) job.backup = it->backup;
                s.queue.erase(it);
                break;
            }
            s.queue.push_back(std::move(job));
            s.StartLocked();
            s.wake.notify_one();
            return;
        }
    }
    std::vector<Finished> now;
    // Run does not use the job's callbacks, so they can be moved out before it in the same braces.
    now.push_back({std::move(job.done), Run(job)});
    DeliverAll(std::move(now));
}

void DiskWriter::Flush() {
    State& s = Writer();
    {
        std::unique_lock guard(s.lock);
        s.WaitLocked(guard, nullptr);
    }
    Deliver();
}

void DiskWriter::Flush(const fs::path& path) {
    State& s = Writer();
    std::unique_lock guard(s.lock);
    s.WaitLocked(guard, &path);
}

bool DiskWriter::Busy(const fs::path& path) {
    State& s = Writer();
    std::lock_guard guard(s.lock);
    return s.BusyLocked(&path);
}

void DiskWriter::SetBackground(bool on) {
    State& s = Writer();
    {
        std::lock_guard guard(s.lock);
        // Cleared before Stop, so that later writes run inline and add nothing to the queue being
        // emptied.
        s.background = on;
    }
    if (on) return;
    s.Stop(); // writes what waits first
    Deliver();
}

void DiskWriter::Deliver() {
    State& s = Writer();
    std::vector<Finished> now;
    {
        std::lock_guard guard(s.lock);
        // Taking the whole list under the lock lets the callbacks run without it; writes finished
        // meanwhile wait for the next call.
        now.swap(s.finished);
    }
    DeliverAll(std::move(now));
}

} // namespace kami
