/*
 * Checks when PublishedPointer frees the objects it has replaced: not while a reader is in, but at
 * a later publish or in its destructor, with a count of living objects as the witness.
 */
#include "synth/PublishedPointer.h"

#include <gtest/gtest.h>

#include <memory>

namespace vrtx
{
namespace
{

/** Counts how many of its kind are alive. */
struct Counted
{
    // The parameter hides the member here, but both refer to the caller's counter, which must
    // outlive the object.
    explicit Counted(int v, int& alive) : value(v), alive(alive) { ++alive; }
    ~Counted() { --alive; }
    int value;
    int& alive;
};

TEST(PublishedPointer, AReplacedObjectLivesUntilItsLastReaderLeaves)
{
    int alive = 0;
    PublishedPointer<Counted> published(std::make_unique<const Counted>(1, alive));
    {
        const auto reader = published.read();
        published.publish(std::make_unique<const Counted>(2, alive));
        EXPECT_EQ(reader->value, 1) << "a reader keeps what it found";
        EXPECT_EQ(published.read()->value, 2) << "a new reader finds the new one";
        EXPECT_EQ(alive, 2);
        published.publish(nullptr);
        EXPECT_FALSE(published.read());
        EXPECT_EQ(alive, 2) << "nothing is freed while a reader is in";
        EXPECT_EQ(published.retiredCount(), 2);
    }
    // The reader ended with its scope, so this publish can free objects 1 and 2 and only 3 is
    // left.
    published.publish(std::make_unique<const Counted>(3, alive));
    EXPECT_EQ(published.retiredCount(), 0);
    EXPECT_EQ(alive, 1) << "the next publish without readers frees every replaced object";
}

TEST(PublishedPointer, TheDestructorFreesWhatIsLeft)
{
    int alive = 0;
    {
        PublishedPointer<Counted> published(std::make_unique<const Counted>(1, alive));
        // Declared after the pointer, so it is destroyed first and the pointer's destructor runs
        // with no reader in.
        const auto reader = std::make_unique<PublishedPointer<Counted>::Reader>(published);
        published.publish(std::make_unique<const Counted>(2, alive));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
} // namespace vrtx
