/*
 * Counts heap allocations, frees and mutex locks made on the current thread while at least one
 * AllocationCounter is alive. The global new and delete operators are replaced here. On glibc
 * without a sanitizer, malloc, calloc, realloc, free, aligned_alloc, posix_memalign and
 * pthread_mutex_lock are replaced too, each forwarding to libc's internal entry points. The totals
 * are thread_local and only grow. Each counter snapshots them at construction and reports the
 * differences, so nested counters on one thread all see the same events.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include <pthread.h>

// Sanitizers interpose malloc and the pthread functions themselves; there only new and delete are
// counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_MEMORY__)
#define VULMER_INTERPOSE_LIBC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang reports sanitizers through __has_feature rather than the GCC macros above.
#define VULMER_INTERPOSE_LIBC 0
#endif
#endif

#if !defined(VULMER_INTERPOSE_LIBC)
#if defined(__linux__) && defined(__GLIBC__)
// Replacing malloc by defining it in the executable relies on glibc's internal names; elsewhere
// only new and delete are counted.
#define VULMER_INTERPOSE_LIBC 1
#else
#define VULMER_INTERPOSE_LIBC 0
#endif
#endif

namespace
{
// Plain thread-locals in the executable use the local-exec TLS model: reading them never
// allocates, which matters inside malloc.
thread_local int activeCounters = 0;
// Other threads' events land in their own copies and never reach a counter on this thread.
thread_local long allocationCount = 0;
thread_local long deallocationCount = 0;
thread_local long lockCount = 0;

inline void noteAllocation() noexcept
{
    if (activeCounters > 0)
        ++allocationCount;
}

inline void noteDeallocation() noexcept
{
    if (activeCounters > 0)
        ++deallocationCount;
}
} // namespace

#if VULMER_INTERPOSE_LIBC
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    // glibc exports the real lock under this name only as a non-default version.
    int vulmerRealMutexLock (pthread_mutex_t*);
    // Binds the name to that versioned symbol, so the call reaches libc's lock and not this file's
    // pthread_mutex_lock.
    __asm__(".symver vulmerRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        // realloc counts as one allocation whatever its arguments, and never as a deallocation.
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer)
    {
        // free of null is not counted, matching release below.
        if (pointer != nullptr)
            noteDeallocation();
        __libc_free (pointer);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        // Rejects alignments that are not a power of two or not a multiple of the pointer size,
        // uncounted. For example, 24 fails the power test, and 4 fails on 8-byte pointers.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        noteAllocation();
        void* pointer = __libc_memalign (alignment, size);
        // A failed attempt stays counted and leaves *result untouched.
        if (pointer == nullptr)
            return ENOMEM;

        *result = pointer;
        return 0;
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // Locks count only while a counter is active, like allocations.
        if (activeCounters > 0)
            ++lockCount;
        return vulmerRealMutexLock (mutex);
    }
}

namespace
{
// Calls the libc internals directly rather than the replaced malloc and free, so one new or delete
// is counted once, not twice.
void* rawAllocate (size_t size) noexcept { return __libc_malloc (size); }
void* rawAllocateAligned (size_t size, size_t alignment) noexcept
{
    return __libc_memalign (alignment, size);
}
void rawFree (void* pointer) noexcept { __libc_free (pointer); }
} // namespace
#else
namespace
{
void* rawAllocate (size_t size) noexcept { return std::malloc (size); }

void* rawAllocateAligned (size_t size, size_t alignment) noexcept
{
    void* pointer = nullptr;
    // posix_memalign needs at least pointer alignment, so smaller requests are raised: 4 becomes 8
    // with 8-byte pointers.
    return posix_memalign (&pointer, alignment < sizeof (void*) ? sizeof (void*) : alignment, size) == 0
               ? pointer
               : nullptr;
}

void rawFree (void* pointer) noexcept { std::free (pointer); }
} // namespace
#endif

namespace
{
void* allocateOrNull (size_t size) noexcept
{
    noteAllocation();
    // A zero-size new still returns a distinct non-null pointer, so 0 is requested as 1 byte.
    return rawAllocate (size == 0 ? 1 : size);
}

void* allocateAlignedOrNull (size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    return rawAllocateAligned (size == 0 ? 1 : size, (size_t) alignment);
}

// The throwing forms turn a null result into std::bad_alloc. The nothrow forms return the null.
void* allocateOrThrow (size_t size)
{
    if (void* pointer = allocateOrNull (size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
{
    if (void* pointer = allocateAlignedOrNull (size, alignment))
        return pointer;
    throw std::bad_alloc();
}

void release (void* pointer) noexcept
{
    // Deleting null is a no-op and not counted.
    if (pointer == nullptr)
        return;
    noteDeallocation();
    rawFree (pointer);
}
} // namespace

// clang-format off
void* operator new (size_t size) { return allocateOrThrow (size); }
void* operator new[] (size_t size) { return allocateOrThrow (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new (size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, alignment); }

// Every delete form ends in release. The size and alignment are dropped, since free accepts memory
// from memalign and posix_memalign.
void operator delete (void* pointer) noexcept { release (pointer); }
void operator delete[] (void* pointer) noexcept { release (pointer); }
void operator delete (void* pointer, size_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, size_t) noexcept { release (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release (pointer); }
// clang-format on

AllocationCounter::AllocationCounter() noexcept
    : atStart{ allocationCount, deallocationCount, lockCount }
{
    // The snapshot in the initialiser is taken before this increment, so the counter's own
    // construction is outside its counts.
    ++activeCounters;
}

AllocationCounter::~AllocationCounter() { --activeCounters; }

AllocationCounter::Counts AllocationCounter::getCounts() const noexcept
{
    // Includes events seen by nested counters on this thread.
    return { allocationCount - atStart.allocations,
             deallocationCount - atStart.deallocations,
             lockCount - atStart.locks };
}

// When false, malloc and locks go uncounted, and the lock count stays zero.
bool AllocationCounter::observesMallocAndLocks() noexcept { return VULMER_INTERPOSE_LIBC != 0; }
