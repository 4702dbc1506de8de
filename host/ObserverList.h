#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace orvane
{

/** The observers of a process-wide service, called in the order they joined.

    An observer joins with add(), which hands back an attachment that takes it out again when destroyed (or
    reset), also when the list has gone first. Observers may join or leave during a call: one that leaves is
    not called again in that round, one that joins is first called in the next. Observers are not owned.
    Main thread only. */
template <typename Observer> class ObserverList
{
public:
    class [[nodiscard]] Attachment
    {
    public:
        Attachment() = default;
        ~Attachment() { reset(); }
        Attachment(Attachment&& other) noexcept
            : list(std::move(other.list)), observer(std::exchange(other.observer, nullptr))
        {
        }
        Attachment& operator=(Attachment&& other) noexcept
        {
            if (this != &other)
            {
                reset();
                list = std::move(other.list);
                observer = std::exchange(other.observer, nullptr);
            }
            return *this;
        }
        Attachment(const Attachment&) = delete;
        Attachment& operator=(const Attachment&) = delete;

        void reset()
        {
            if (auto members = list.lock(); members != nullptr && observer != nullptr)
                removeFrom(*members, observer);
            list.reset();
            observer = nullptr;
        }

    private:
        friend class ObserverList;
        Attachment(std::weak_ptr<std::vector<Observer*>> members, Observer* who)
            : list(std::move(members)), observer(who)
        {
        }
        std::weak_ptr<std::vector<Observer*>> list;
        Observer* observer = nullptr;
    };

    ObserverList() = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;

    /** Joining twice keeps one place in the list; either attachment takes it out. */
    Attachment add(Observer& observer)
    {
        if (std::find(members->begin(), members->end(), &observer) == members->end())
            members->push_back(&observer);
        return Attachment(members, &observer);
    }

    void remove(Observer& observer) { removeFrom(*members, &observer); }

    bool contains(const Observer& observer) const
    {
        return std::find(members->begin(), members->end(), &observer) != members->end();
    }
    int size() const { return static_cast<int>(members->size()); }

    /** Calls the function with every observer that is still in the list when its turn comes. */
    template <typename Function> void call(Function&& function) const
    {
        const auto round = *members;
        for (auto* observer : round)
            if (contains(*observer))
                function(*observer);
    }

private:
    static void removeFrom(std::vector<Observer*>& list, Observer* observer)
    {
        list.erase(std::remove(list.begin(), list.end(), observer), list.end());
    }

    std::shared_ptr<std::vector<Observer*>> members = std::make_shared<std::vector<Observer*>>();
};

} // namespace orvane
