/*
 * Holds the signal plumbing to exact behaviour: how modulation blocks are handed out and shared,
 * how routes are kept and summed, and what the lookup tables and rate values contain. Blocks come
 * from a ModBufferPool; a CountedOutput takes one for its first user and returns it with its last;
 * a KeyedInputList points at such outputs' descriptors and adds up their first samples, each
 * weighted by its route's amount. The other cases compare the pitch ratio and sine tables, the
 * shared records pointing at them and the values derived from the sample rate with literal
 * numbers, so that a change in how they are computed shows.
 */
#include "synth/CountedOutput.h"
#include "synth/KeyedInputList.h"
#include "synth/ModBufferPool.h"
#include "synth/PitchRatioTable.h"
#include "synth/RateValues.h"
#include "synth/SineTable.h"
#include "synth/TableDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace vrtx
{
namespace
{

// A new pool for each test, so no case sees blocks recycled by another. The constructor alone must
// leave it ready, since the tests take blocks without calling init() first.
class ModBufferPoolTest : public ::testing::Test
{
protected:
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
};

TEST_F(ModBufferPoolTest, HandsOutEveryBlockOnceInIndexOrderThenRunsDry)
{
    std::set<const ModBuffer*> seen;
    for (int i = 0; i < ModBufferPool::kBufferCount; ++i)
    {
        ModBuffer* b = pool->take();
        ASSERT_EQ(b, &pool->bufferAt(i));
        EXPECT_TRUE(seen.insert(b).second);
    }
    // An empty pool answers with null instead of failing, so callers have to cope with having no
    // block.
    EXPECT_EQ(pool->take(), nullptr);
    EXPECT_EQ(pool->freeCount(), 0);
}

TEST_F(ModBufferPoolTest, TakeZeroesARecycledBlockButTakeUnclearedKeepsIt)
{
    ModBuffer* b = pool->take();
    b->samples[5] = 3.0f;
    pool->give(b);
    // The block given back last is the next one out. That brings the same memory round again,
    // which lets the stale 3.0 show whether it was cleared.
    ASSERT_EQ(pool->takeUncleared(), b);
    EXPECT_EQ(b->samples[5], 3.0f);
    pool->give(b);
    ASSERT_EQ(pool->take(), b);
    EXPECT_EQ(b->samples[5], 0.0f);
}

TEST_F(ModBufferPoolTest, InitRelinksAllBlocksZeroed)
{
    // Ten blocks are out and never given back. init() reclaims them all the same, so a pointer
    // kept across it would name a block that can be handed out again.
    for (int i = 0; i < 10; ++i)
        pool->take()->samples[0] = 1.0f;
    pool->init();
    EXPECT_EQ(pool->freeCount(), ModBufferPool::kBufferCount);
    EXPECT_EQ(pool->bufferAt(3).samples[0], 0.0f);
    EXPECT_EQ(pool->take(), &pool->bufferAt(0));
}

TEST_F(ModBufferPoolTest, SharedOutputIsCountedByItsUsers)
{
    CountedOutput out(SignalDescriptor::kBlockRate);
    const int before = pool->freeCount();

    // Two users share one descriptor and one block: the free count falls by one, not two.
    SignalDescriptor* first = out.acquire(*pool);
    SignalDescriptor* second = out.acquire(*pool);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, &out.descriptor);
    EXPECT_EQ(out.userCount(), 2);
    EXPECT_EQ(pool->freeCount(), before - 1);
    ModBuffer* block = first->buffer;
    ASSERT_NE(block, nullptr);

    // release() returns true only when the last user leaves; until then the block stays where the
    // other users read it.
    EXPECT_FALSE(out.release(*pool));
    EXPECT_EQ(first->buffer, block);
    EXPECT_TRUE(out.inUse());
    EXPECT_EQ(pool->freeCount(), before - 1);

    EXPECT_TRUE(out.release(*pool));
    EXPECT_FALSE(out.inUse());
    EXPECT_EQ(first->buffer, nullptr);
    EXPECT_EQ(pool->freeCount(), before);

    EXPECT_FALSE(out.release(*pool)); // no users: nothing given back twice
    EXPECT_EQ(pool->freeCount(), before);
}

TEST_F(ModBufferPoolTest, OutputOnAnExhaustedPoolHasNoBlockAndFillIsHarmless)
{
    while (pool->take() != nullptr)
    {
    }
    CountedOutput out(SignalDescriptor::kBlockRate);
    SignalDescriptor* d = out.acquire(*pool);
    // Without a block the output still counts its user and reads as 0, and fill() has to do
    // nothing. The final release() returns true because it reports on users, not on blocks.
    EXPECT_EQ(d->buffer, nullptr);
    EXPECT_EQ(d->firstSample(), 0.0f);
    out.fill(1.0f);
    EXPECT_TRUE(out.release(*pool));
}

struct RouteExtra
{
    int exponential = 0;
};

// Twelve outputs hold the constant values 1 to 12, so a sum tells which routes were heard. The
// list has ten slots, of which nine count and the last is a spare.
class KeyedInputListTest : public ::testing::Test
{
protected:
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
    CountedOutput sources[12];
    KeyedInputList<10> list;

    void SetUp() override
    {
        for (int i = 0; i < 12; ++i)
        {
            sources[i].acquire(*pool);
            sources[i].fill(static_cast<float>(i + 1));
        }
    }
};

TEST_F(KeyedInputListTest, EntryPastTheMaximumLandsInertInTheSpareSlot)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(list.attach(&sources[i].descriptor, 100 + i), 0);
    EXPECT_EQ(list.count(), 9);

    // The tenth route is reported by the return value 1 and left out of the count, yet it can
    // still be read in slot 9.
    EXPECT_EQ(list.attach(&sources[9].descriptor, 109), 1);
    EXPECT_EQ(list.count(), 9);
    EXPECT_EQ(list[9].key, 109);

    for (int i = 0; i < 10; ++i)
        list.setAmount(100 + i, 1.0f);
    // 1 + 2 + ... + 9: the spare route (value 10) is not heard
    EXPECT_FLOAT_EQ(list.sumFirstSamples(), 45.0f);

    EXPECT_EQ(list.attach(&sources[10].descriptor, 110), 1); // overwrites the spare
    EXPECT_EQ(list[9].key, 110);
    // The amount starts again at 0 with the new key; nothing set for key 109 carries over.
    EXPECT_EQ(list[9].amount, 0.0f);
}

TEST_F(KeyedInputListTest, AttachStartsSilentAndAmountsApplyPerKey)
{
    list.attach(&sources[0].descriptor, 7);
    list.attach(&sources[1].descriptor, 8);
    EXPECT_EQ(list.sumFirstSamples(), 0.0f);
    // Source 1 holds 2, so an amount of 0.5 gives 1.0; key 7 still has amount 0 and adds nothing.
    list.setAmount(8, 0.5f);
    EXPECT_FLOAT_EQ(list.sumFirstSamples(), 1.0f);
    list.setAmount(99, 3.0f); // absent key
    EXPECT_FLOAT_EQ(list.sumFirstSamples(), 1.0f);
}

TEST_F(KeyedInputListTest, DetachRemovesEveryEntryWithTheKeyAndClosesTheGap)
{
    list.attach(&sources[0].descriptor, 5);
    list.attach(&sources[1].descriptor, 6);
    list.attach(&sources[2].descriptor, 5);
    list.attach(&sources[3].descriptor, 7);
    // Keys 5, 6, 5, 7 become 6, 7. The order of those left is kept, the source moves along with
    // its key, and the freed slots are marked empty.
    list.detach(5);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list[0].key, 6);
    EXPECT_EQ(list[1].key, 7);
    EXPECT_EQ(list[2].key, KeyedInputList<10>::kEmptyKey);
    EXPECT_EQ(list[1].source, &sources[3].descriptor);

    list.detach(42);
    EXPECT_EQ(list.count(), 2);
}

TEST_F(KeyedInputListTest, DetachingTheSpareKeepsTheCountedRoutes)
{
    for (int i = 0; i < 10; ++i)
        list.attach(&sources[i].descriptor, 100 + i);
    // Key 109 sits in the spare slot, which the count of 9 does not include, so removing it must
    // not lower the count.
    list.detach(109);
    EXPECT_EQ(list.count(), 9);
    EXPECT_EQ(list[8].key, 108);
    EXPECT_EQ(list[9].key, KeyedInputList<10>::kEmptyKey);
}

TEST_F(KeyedInputListTest, FirstOrEveryEntryAmountWithExtras)
{
    KeyedInputList<12, RouteExtra> routes;
    routes.attach(&sources[0].descriptor, 3);
    routes.attach(&sources[1].descriptor, 3);
    // Only the first route with the key changes here, while setAmount() below reaches both; the
    // extra is stored together with the amount.
    routes.setFirstAmount(3, 2.0f, RouteExtra{ 1 });
    EXPECT_EQ(routes[0].amount, 2.0f);
    EXPECT_EQ(routes[0].extra.exponential, 1);
    EXPECT_EQ(routes[1].amount, 0.0f);
    routes.setAmount(3, 4.0f, RouteExtra{ 1 });
    EXPECT_EQ(routes[1].amount, 4.0f);
    EXPECT_EQ(routes[1].extra.exponential, 1);
    routes.clear();
    EXPECT_TRUE(routes.empty());
    EXPECT_EQ(routes[0].key, -1);
}

TEST_F(KeyedInputListTest, ConsumerFollowsTheProducersCurrentBlock)
{
    CountedOutput producer(SignalDescriptor::kSingleValue);
    // The list keeps the descriptor's address and looks up its block at each sum, so a route may
    // be attached before its producer owns a block.
    list.attach(&producer.descriptor, 1);
    list.setAmount(1, 1.0f);
    EXPECT_EQ(list.sumFirstSamples(), 0.0f); // no block yet reads as 0
    producer.acquire(*pool);
    producer.fill(0.25f);
    EXPECT_FLOAT_EQ(list.sumFirstSamples(), 0.25f);
}

TEST(PitchRatioTable, EntriesMatchTheSemitoneRatio)
{
    const float* t = PitchRatioTable::data();
    // Entry i holds the ratio for i - 120 semitones: 0 is ten octaves down (about 1/1024), 120 is
    // unison, 240 ten octaves up and 312 sixteen octaves up. The slightly small semitone step adds
    // up, giving 1023.989 instead of 1024.
    EXPECT_FLOAT_EQ(t[0], 0.000977f);
    EXPECT_FLOAT_EQ(t[120], 1.0f);
    EXPECT_FLOAT_EQ(t[240], 1023.989f);
    EXPECT_NEAR(t[312], 65534.88f, 0.01f);
    EXPECT_NEAR(t[108], 0.5f, 1.5e-6f); // the ratio is 1.059463, a hair under the twelfth root of two
}

TEST(PitchRatioTable, ReadsInterpolateFromTheTruncatedOffset)
{
    const float* t = PitchRatioTable::data();
    EXPECT_NEAR(PitchRatioTable::ratio(-12.0f), 0.5f, 1.5e-6f);
    // A whole number of semitones must return its entry unchanged: -12 + 120 = 108.
    EXPECT_EQ(PitchRatioTable::ratio(-12.0f), t[108]);
    EXPECT_FLOAT_EQ(PitchRatioTable::ratio(12.0f), 1.999998f);
    EXPECT_FLOAT_EQ(PitchRatioTable::ratio(0.5f), 0.5f * (t[120] + t[121]));
    EXPECT_FLOAT_EQ(PitchRatioTable::ratio(0.0f), 1.0f);
    // trunc, not floor: a negative fraction reads the pair above the offset
    EXPECT_FLOAT_EQ(PitchRatioTable::ratio(-0.5f), t[120] - 0.5f * (t[121] - t[120]));
}

TEST(PitchRatioTable, OffsetsBeyondTheTableStayInside)
{
    // Offsets past either end, NaN and the infinities must all give a finite, positive ratio.
    // 191.99 lies just inside, at position 311.99 of the table.
    for (float m : { -1000.0f, -120.5f, 191.99f, 500.0f, NAN, INFINITY, -INFINITY })
    {
        const float r = PitchRatioTable::ratio(m);
        EXPECT_TRUE(std::isfinite(r)) << m;
        EXPECT_GT(r, 0.0f) << m;
    }
}

TEST(SineTable, OneCycleWithGuardEntry)
{
    const float* t = SineTable::data();
    EXPECT_EQ(t[0], 0.0f);
    // With 8192 steps to the cycle, a quarter is 2048 and three quarters 6144. The extra entry at
    // 8192 repeats the start, so reading at 8191.5 can interpolate without wrapping.
    EXPECT_FLOAT_EQ(t[2048], 1.0f);
    EXPECT_FLOAT_EQ(t[6144], -1.0f);
    EXPECT_FLOAT_EQ(t[1], 0.000767f);
    EXPECT_EQ(t[SineTable::kLength], 0.0f);
    EXPECT_FLOAT_EQ(SineTable::interpolate(2048.5f), 0.5f * (t[2048] + t[2049]));
    EXPECT_NEAR(SineTable::interpolate(8191.5f), 0.5f * t[8191], 1e-7f);
    EXPECT_TRUE(std::isfinite(SineTable::interpolate(NAN)));
    // A position beyond the cycle wraps: 10240 - 8192 = 2048, the crest.
    EXPECT_FLOAT_EQ(SineTable::interpolate(8192.0f + 2048.0f), 1.0f);
}

TEST(TableDescriptor, SharedRecordsDescribeTheTables)
{
    // The shared records are filled by this call, so it comes before they are read.
    TableDescriptor::writeShared();
    EXPECT_EQ(TableDescriptor::shared(0).table, SineTable::data());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(TableDescriptor::shared(i).entryCount, 8192);
        EXPECT_EQ(TableDescriptor::shared(i).lastIndex, 8191);
    }
    const TableDescriptor& pitch = TableDescriptor::shared(3);
    EXPECT_EQ(pitch.table, PitchRatioTable::data());
    // The record covers only -120 to 120 semitones, 241 entries, although the table itself goes on
    // to at least entry 312.
    EXPECT_EQ(pitch.entryCount, 241);
    EXPECT_EQ(pitch.lastIndex, 240);
    EXPECT_EQ(pitch.lowerBound, -120.0f);
    EXPECT_EQ(pitch.upperBound, 120.0f);
    EXPECT_EQ(TableDescriptor::shared(4).table, nullptr);
}

TEST(RateValues, DerivedFromTheSampleRate)
{
    // The defaults are those of 44100 Hz: 32000 / 44100 = 0.7256, its inverse 1.378 and 44.1
    // samples to the millisecond. setSampleRate() must recompute the derived values, as 48 and 1.5
    // show.
    RateValues r;
    EXPECT_FLOAT_EQ(r.inverseRate, 2.2675737e-05f);
    EXPECT_FLOAT_EQ(r.rateScaled32000, 0.7256236f);
    EXPECT_FLOAT_EQ(r.rateOver32000, 1.378125f);
    EXPECT_FLOAT_EQ(r.samplesPerMs, 44.1f);
    r.setSampleRate(48000.0f);
    EXPECT_FLOAT_EQ(r.samplesPerMs, 48.0f);
    EXPECT_FLOAT_EQ(r.rateOver32000, 1.5f);
    r.setDefaults();
    EXPECT_FLOAT_EQ(r.sampleRate, 44100.0f);
}

} // namespace
} // namespace vrtx
