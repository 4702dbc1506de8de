/*
 * Keeps the unused signal blocks on a linked list threaded through a fixed array. Taking pops the
 * head and giving pushes it back, so the block released last is handed out first.
 */
#include "synth/ModBufferPool.h"

#include <algorithm>

namespace vrtx
{

ModBufferPool::ModBufferPool()
{
    init();
}

void ModBufferPool::init()
{
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        std::fill(std::begin(buffers[i].samples), std::end(buffers[i].samples), 0.0f);
        buffers[i].next = i + 1 < buffers.size() ? &buffers[i + 1] : nullptr;
    }
    freeList = buffers.data();
}

ModBuffer* ModBufferPool::takeUncleared()
{
    ModBuffer* buffer = freeList;
    if (buffer != nullptr)
    {
        freeList = buffer->next;
        buffer->next = nullptr;
    }
    return buffer;
}

ModBuffer* ModBufferPool::take()
{
    ModBuffer* buffer = takeUncleared();
    if (buffer != nullptr)
        std::fill(std::begin(buffer->samples), std::end(buffer->samples), 0.0f);
    return buffer;
}

void ModBufferPool::give(ModBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // A block may be given back once per take; pushing the current head again would link it to
    // itself and turn the list into a loop.
    buffer->next = freeList;
    freeList = buffer;
}

int ModBufferPool::freeCount() const
{
    int count = 0;
    for (const ModBuffer* b = freeList; b != nullptr; b = b->next)
        ++count;
    return count;
}

} // namespace vrtx
