#pragma once

#include "synth/presets/vrtxControlLocks.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace vrtx
{

/** One shared object of type T while anyone holds a reference; made by the first getInstance(), destroyed
    when the last reference goes (a later getInstance() makes a fresh one).

    Taking and dropping references happen under the singleton lock, so a reference is never taken to an
    object that another thread is destroying. Not for the audio thread. */
template <typename T> class RefCountedSingleton : public T
{
public:
    /** A counted reference. */
    class Ref
    {
    public:
        Ref() = default;
        Ref(const Ref& other) : object(other.object)
        {
            if (object != nullptr)
                object->retain();
        }
        Ref(Ref&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
        Ref& operator=(Ref other) noexcept
        {
            std::swap(object, other.object);
            return *this;
        }
        ~Ref() { reset(); }

        void reset()
        {
            if (auto* o = std::exchange(object, nullptr))
                o->release();
        }

        T* get() const { return object; }
        T* operator->() const { return object; }
        T& operator*() const { return *object; }
        explicit operator bool() const { return object != nullptr; }
        int useCount() const { return object != nullptr ? object->getReferenceCount() : 0; }

    private:
        friend class RefCountedSingleton;
        explicit Ref(RefCountedSingleton* adopted) : object(adopted) {}
        RefCountedSingleton* object = nullptr;
    };

    static Ref getInstance()
    {
        const std::lock_guard<RecursivePriorityMutex> lock(vrtxControlLocks::singletonLock());
        if (owner() == nullptr)
            owner().reset(new RefCountedSingleton());
        owner()->count.fetch_add(1, std::memory_order_seq_cst);
        return Ref(owner().get());
    }

    /** Whether an instance lives now. */
    static bool exists()
    {
        const std::lock_guard<RecursivePriorityMutex> lock(vrtxControlLocks::singletonLock());
        return owner() != nullptr;
    }

    int getReferenceCount() const { return count.load(); }

private:
    RefCountedSingleton() = default;

    void retain() { count.fetch_add(1, std::memory_order_seq_cst); }

    void release()
    {
        std::unique_ptr<RefCountedSingleton> dying;
        {
            const std::lock_guard<RecursivePriorityMutex> lock(vrtxControlLocks::singletonLock());
            if (count.fetch_sub(1, std::memory_order_seq_cst) == 1 && owner().get() == this)
                dying = std::move(owner());
        }
        // Destroyed outside the lock: the object's destructor may save files.
    }

    static std::unique_ptr<RefCountedSingleton>& owner()
    {
        static std::unique_ptr<RefCountedSingleton> instance;
        return instance;
    }

    std::atomic<int> count{ 0 };
};

} // namespace vrtx
