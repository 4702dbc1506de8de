#pragma once

namespace testsupport
{

/** Counts the heap allocations this thread makes for the lifetime of the object; other threads, and this
    thread outside a counter's life, allocate as usual. Binaries that use it link
    ivs_test_allocation_counter, which replaces the global operator new. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long count() const;
};

} // namespace testsupport
