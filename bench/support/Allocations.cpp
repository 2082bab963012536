/*
 * Replaces the global operator new and delete with malloc and free, counting calls in a relaxed
 * atomic that Allocations() reads.
 */
#include "bench/support/Allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAMI_BENCH_NO_COUNT 1
#endif
#endif
#ifndef KAMI_BENCH_NO_COUNT
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass here for exhausted memory.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

long kami::bench::Allocations() {
    return allocations.load(std::memory_order_relaxed);
}
