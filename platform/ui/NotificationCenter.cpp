/*
 * Keeps a list of observers and calls those whose name and sender match each posted notification.
 * The centre owns the list and the tokens refer to it weakly, so a token can outlive the centre
 * and then does nothing. A token is tied to its entry by id alone.
 */
#include "platform/ui/NotificationCenter.h"

#include <algorithm>
#include <vector>

namespace platform::ui
{

struct NotificationCenter::Observation::Registry
{
    struct Entry
    {
        int id;
        juce::String name;
        const void* sender;
        // Shared, so post can keep the function alive while its entry is erased or the vector
        // moves.
        std::shared_ptr<Callback> callback;
    };

    std::vector<Entry> entries;
    // Starts at 1, so the 0 of an empty token matches no entry.
    int nextId = 1;

    void remove(int id)
    {
        entries.erase(
            std::remove_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; }),
            entries.end());
    }

    const Entry* find(int id) const
    {
        for (const auto& e : entries)
            if (e.id == id)
                return &e;
        return nullptr;
    }
};

NotificationCenter::Observation::Observation(Observation&& other) noexcept
    : registry(std::move(other.registry)), id(other.id)
{
    other.registry.reset();
    other.id = 0;
}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept
{
    if (this != &other)
    {
        // The observer held so far is unregistered before the new one is taken over.
        reset();
        registry = std::move(other.registry);
        id = other.id;
        other.registry.reset();
        other.id = 0;
    }
    return *this;
}

void NotificationCenter::Observation::reset()
{
    if (auto r = registry.lock())
        r->remove(id);
    registry.reset();
    id = 0;
}

bool NotificationCenter::Observation::isActive() const
{
    auto r = registry.lock();
    // False for an empty token and once the centre is gone.
    return r != nullptr && r->find(id) != nullptr;
}

NotificationCenter::NotificationCenter() : registry(std::make_shared<Observation::Registry>())
{
}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Observation NotificationCenter::addObserver(const juce::String& name, const void* sender,
                                                                Callback callback)
{
    const int id = registry->nextId++;
    registry->entries.push_back({ id, name, sender, std::make_shared<Callback>(std::move(callback)) });
    return Observation(registry, id);
}

void NotificationCenter::post(const juce::String& name, const void* sender, const juce::var& payload)
{
    const Notification notification{ name, sender, payload };
    // Decide who hears this before calling anyone; check each is still registered just before its call.
    std::vector<int> recipients;
    for (const auto& e : registry->entries)
        if ((e.name.isEmpty() || e.name == name) && (e.sender == nullptr || e.sender == sender))
            recipients.push_back(e.id);

    auto keepAlive = registry; // an observer may destroy the centre while this loop runs
    for (const int id : recipients)
        if (const auto* entry = keepAlive->find(id))
        {
            auto callback = entry->callback; // the entry may go while it runs
            // An empty function would throw when called, so it is skipped.
            if (*callback)
                (*callback)(notification);
        }
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter centre;
    return centre;
}

} // namespace platform::ui
