#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countAllocations = false;
std::atomic<long> allocationCount{ 0 };

void* allocate(std::size_t size)
{
    if (countAllocations)
        allocationCount.fetch_add(1, std::memory_order_relaxed);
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
