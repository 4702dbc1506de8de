#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace platform::ui
{

/** What a notification carries: its name, who sent it (may be null) and a payload. */
struct Notification
{
    juce::String name;
    const void* sender = nullptr;
    juce::var payload;
};

/** Delivers named notifications to observers, at once, on the poster's thread (the message thread).

    Each observer is held by the token that addObserver returns; the observer stays registered exactly as
    long as the token lives, so a destroyed observer is never called. An observer may add or remove
    observers, itself included, while it is being notified: those removed are not called afterwards, those
    added hear only the next post. */
class NotificationCenter
{
public:
    using Callback = std::function<void(const Notification&)>;

    /** Unregisters its observer when destroyed or reset; may outlive its centre. */
    class [[nodiscard]] Observation
    {
    public:
        Observation() = default;
        ~Observation() { reset(); }
        Observation(Observation&& other) noexcept;
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;

        void reset();
        bool isActive() const;

    private:
        friend class NotificationCenter;
        struct Registry;
        Observation(std::weak_ptr<Registry> registry, int id) : registry(std::move(registry)), id(id) {}
        std::weak_ptr<Registry> registry;
        int id = 0;
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    /** Observes notifications of this name (an empty name: any name) from this sender (null: any sender). */
    Observation addObserver(const juce::String& name, const void* sender, Callback callback);

    void post(const juce::String& name, const void* sender = nullptr, const juce::var& payload = {});

    /** The interface's shared centre. */
    static NotificationCenter& defaultCenter();

private:
    std::shared_ptr<Observation::Registry> registry;
};

} // namespace platform::ui
