#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Allocations are counted where they reach the C allocator, so that code which calls malloc itself (JUCE's
// MIDI messages longer than their inline bytes, its heap blocks) is counted like operator new.
#if defined(__SANITIZE_ADDRESS__)
#define IVS_COUNT_WITH_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IVS_COUNT_WITH_SANITIZER_HOOKS 1
#endif
#endif

namespace
{
thread_local bool countAllocations = false;
std::atomic<long> allocationCount{ 0 };

void countOne()
{
    if (countAllocations)
        allocationCount.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#if defined(IVS_COUNT_WITH_SANITIZER_HOOKS)

// The sanitizer owns malloc; it tells its hooks of every allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace
{
void onMalloc(const volatile void*, std::size_t)
{
    countOne();
}

void onFree(const volatile void*)
{
}

// The sanitizer takes the hooks only as a pair.
__attribute__((constructor)) void installHooks()
{
    __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);
}
} // namespace

#else

// Without a sanitizer the C library's allocator is wrapped: the allocating entries are defined here and
// forward to the library's own, whose free releases them.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* pointer, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);

    void* malloc(std::size_t size) noexcept
    {
        countOne();
        return __libc_malloc(size);
    }
    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        countOne();
        return __libc_calloc(count, size);
    }
    void* realloc(void* pointer, std::size_t size) noexcept
    {
        countOne();
        return __libc_realloc(pointer, size);
    }
    void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        countOne();
        return __libc_memalign(alignment, size);
    }
    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        countOne();
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
    {
        countOne();
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *result = p;
        return 0;
    }
}

#endif

namespace
{
void* allocate(std::size_t size)
{
    // Counted by malloc.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
// The nothrow forms too, so that every plain new and delete meet the same allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace testsupport
{

AllocationCounter::AllocationCounter()
{
    allocationCount.store(0);
    countAllocations = true;
}

AllocationCounter::~AllocationCounter()
{
    countAllocations = false;
}

long AllocationCounter::count() const
{
    return allocationCount.load();
}

} // namespace testsupport
