#pragma once

/** Counts heap allocations, frees and mutex locks made by the current thread while it is alive.

    Real-time code must neither allocate nor block, and this is how tests prove it: create a
    counter, run the audio-thread code, and expect zero counts. Other threads are never counted, so
    a test framework or message thread working in the background does not disturb the result.

    The counting comes from replaced global operators new and delete (every variant) and, where no
    sanitizer already owns them, interposed malloc/calloc/realloc/free and pthread_mutex_lock, so
    allocations through juce::HeapBlock and locks through std::mutex or juce::CriticalSection count
    too. AllocationCounter.cpp must be compiled into the test executable itself (not a shared
    library) for the replacements to take effect. Counters may be nested.
*/
class AllocationCounter
{
public:
    struct Counts
    {
        long allocations = 0;   // new, malloc, calloc, realloc, aligned variants
        long deallocations = 0; // delete, free
        long locks = 0;         // pthread_mutex_lock; always 0 when locks cannot be observed
    };

    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** What this thread did since the counter was created. */
    Counts getCounts() const noexcept;

    /** Runs the function and returns what it did on this thread. */
    template <typename Function>
    static Counts countDuring (Function&& function)
    {
        AllocationCounter counter;
        function();
        return counter.getCounts();
    }

    /** True when malloc-family calls and mutex locks are observed, not only new and delete. */
    static bool observesMallocAndLocks() noexcept;

private:
    Counts atStart;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
