#include "platform/audio/Mixer.h"
#include "platform/audio/MixerSource.h"
#include "tests/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts heap allocations made while `counting` is set, on any thread.
namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
// The non-throwing forms too (the standard library's sort buffers use them), so that every
// allocation and every release of this binary goes through the same pair.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace kami {
namespace {

TEST(Mixer, MixingNeverAllocates) {
    Mixer mixer;
    MixerSource music(mixer), effects(mixer);
    music.SetClip(test::Sine(440, 44100, 0.2, 0.5f, 2));
    music.SetLoop(true);
    music.SetPitch(2.0f);
    music.Play();
    effects.PlayOnce(test::Sine(880, 22050, 0.05));
    effects.PlayOnce(test::Constant(0.1f, 48000, 0.5), 0.5f);
    // Streamed music: its stream seeks to the new position, decodes, and wraps to the start.
    MixerSource streamed(mixer);
    auto clip = AudioClip::Load(AUDIO_FIXTURES "/long-stereo.ogg");
    ASSERT_TRUE(clip && clip->IsStreamed());
    streamed.SetClip(clip);
    streamed.SetLoop(true);
    streamed.SetPitch(1.5f);
    streamed.Play();
    streamed.SetPosition(clip->Length() - 0.1);
    std::vector<float> out(3000 * Mixer::Channels);

    counting = true;
    for (int i = 0; i < 7; ++i)
        mixer.Mix(out); // loops, ends a one-shot, crosses block boundaries
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_TRUE(effects.IsPlaying());
    EXPECT_TRUE(streamed.IsPlaying());
    EXPECT_LT(streamed.Position(), 1.0);
}

} // namespace
} // namespace kami
