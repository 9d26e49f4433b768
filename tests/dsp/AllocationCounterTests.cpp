/*
 * Checks AllocationCounter against known work, since the real-time tests rely on it. Each kind of
 * allocation made inside countDuring is counted once with a matching release. Mutex locks are
 * counted when observesMallocAndLocks is true, and malloc-based cases are skipped when it is
 * false. A counter ignores other threads and still counts allocations made inside a nested
 * counter's scope.
 */
#include "common/AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The counter is the proof behind every real-time test, so it must see what it claims to see.
namespace
{
// Keeps the optimiser from eliding a paired allocation and release.
void* volatile escape = nullptr;

// The alignas makes make_unique use the aligned form of operator new, which the counter must see
// as well.
struct alignas (64) OverAligned
{
    float values[16];
};
} // namespace

TEST (AllocationCounter, CountsEveryKindOfAllocationOnThisThread)
{
    struct Case
    {
        const char* name;
        std::function<void()> work;
        long allocations;
        // Marks allocations that go through malloc, which are observed only when
        // observesMallocAndLocks is true.
        bool needsInterposition;
    };

    const Case cases[] = {
        { "new and delete",
          []
          {
              auto p = std::make_unique<int> (3);
              escape = p.get();
          },
          1,
          false },
        { "array new",
          []
          {
              std::unique_ptr<float[]> p (new float[100]);
              escape = p.get();
          },
          1,
          false },
        { "aligned new",
          []
          {
              auto p = std::make_unique<OverAligned>();
              escape = p.get();
          },
          1,
          false },
        { "nothrow new",
          []
          {
              auto* p = new (std::nothrow) double (1.0);
              escape = p;
              delete p;
          },
          1,
          false },
        { "vector growth",
          []
          {
              std::vector<int> v;
              // The first push_back into an empty vector allocates once.
              v.push_back (1);
              escape = v.data();
          },
          1,
          false },
        { "malloc",
          []
          {
              void* p = std::malloc (32);
              escape = p;
              std::free (p);
          },
          1,
          true },
        { "juce::AudioBuffer storage",
          []
          {
              juce::AudioBuffer<float> buffer (2, 64);
              escape = buffer.getWritePointer (0);
          },
          1,
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.needsInterposition && !AllocationCounter::observesMallocAndLocks())
            continue;

        const auto counts = AllocationCounter::countDuring (c.work);
        EXPECT_EQ (counts.allocations, c.allocations);
        // Each case frees what it allocates inside the work, so releases must equal allocations.
        EXPECT_EQ (counts.deallocations, c.allocations);
    }
}

TEST (AllocationCounter, CountsMutexLocks)
{
    if (!AllocationCounter::observesMallocAndLocks())
        GTEST_SKIP() << "locks are not observable in this build";

    std::mutex mutex;
    juce::CriticalSection section;
    const auto counts = AllocationCounter::countDuring (
        [&]
        {
            {
                std::lock_guard<std::mutex> lock (mutex);
            }
            const juce::ScopedLock lock (section);
        });

    // One lock from the std::mutex guard and one from the ScopedLock, with no allocation by
    // either.
    EXPECT_EQ (counts.locks, 2);
    EXPECT_EQ (counts.allocations, 0);
}

TEST (AllocationCounter, IgnoresOtherThreadsAndNests)
{
    std::atomic<int> stage{ 0 };
    std::thread other (
        [&]
        {
            // Waits until outer exists, so its 100 allocations happen while outer is counting.
            while (stage.load() == 0)
                std::this_thread::yield();
            for (int i = 0; i < 100; ++i)
            {
                auto p = std::make_unique<int> (i);
                escape = p.get();
            }
            stage.store (2);
        });

    AllocationCounter outer;
    stage.store (1);
    while (stage.load() != 2)
        std::this_thread::yield();
    // Allocations on the other thread leave outer's count at 0.
    EXPECT_EQ (outer.getCounts().allocations, 0);

    long innerAllocations = 0;
    {
        AllocationCounter inner;
        auto p = std::make_unique<int> (1);
        escape = p.get();
        innerAllocations = inner.getCounts().allocations;
    }

    const long outerAllocations = outer.getCounts().allocations;
    other.join();
    EXPECT_EQ (innerAllocations, 1);
    // Outer also counts the allocation made inside inner's scope, so a nested counter adds to the
    // outer one rather than hiding from it.
    EXPECT_EQ (outerAllocations, 1);
}
