#pragma once

namespace testsupport
{

/** Counts the heap allocations this thread makes for the lifetime of the object, through operator new or the
    C allocator alike; other threads, and this thread outside a counter's life, allocate as usual. Binaries
    that use it link ivs_test_allocation_counter, which replaces the global operator new and watches malloc
    (through the sanitizer's hooks in a sanitized build, by wrapping the C library's entries otherwise). */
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
