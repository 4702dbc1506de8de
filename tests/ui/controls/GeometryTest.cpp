/*
 * Checks small plane geometry helpers, for distances and unsigned angles, against tables of
 * hand-worked cases. The angle helpers differ on degenerate input: a line of no length gives NaN,
 * while a zero vector counts as perpendicular.
 */
#include "ui/controls/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using P = juce::Point<float>;
constexpr float pi = juce::MathConstants<float>::pi;

TEST(Geometry, DistanceFromPointToRectMeasuresToTheNearestEdge)
{
    // For a point beyond a corner both overshoots count: (13, 14) lies 3 and 4 past the corner
    // (10, 10), so the distance is 5. Beside an edge only one of them does.
    const juce::Rectangle<float> r{ 0, 0, 10, 10 };
    const struct
    {
        P p;
        float expected;
    } cases[] = {
        { { 13, 14 }, 5.0f }, // beyond a corner
        { { 5, 5 }, 0.0f },   // inside
        { { 10, 3 }, 0.0f },  // on the edge
        { { -4, 5 }, 4.0f },  // left
        { { 5, 12 }, 2.0f },  // below
        { { -3, -4 }, 5.0f }, // beyond the top-left corner
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(orvane::distanceFromPointToRect(c.p, r), c.expected) << c.p.toString();
}

TEST(Geometry, DistanceBetweenPoints)
{
    EXPECT_FLOAT_EQ(orvane::distanceBetweenPoints({ 1, 1 }, { 4, 5 }), 5.0f);
    EXPECT_FLOAT_EQ(orvane::distanceBetweenPoints({ 4, 5 }, { 1, 1 }), 5.0f);
    EXPECT_FLOAT_EQ(orvane::distanceBetweenPoints({ 2, 2 }, { 2, 2 }), 0.0f);
}

TEST(Geometry, AngleBetweenLinesIsUnsignedAndIgnoresWhereTheLinesStart)
{
    // Each line counts by its direction, second point minus first. From (5, 5) to (3, 5) that is
    // (-2, 0), opposite to (1, 0), hence pi.
    const struct
    {
        P p0, p1, p2, p3;
        float expected;
    } cases[] = {
        { { 0, 0 }, { 1, 0 }, { 0, 0 }, { 0, 1 }, pi / 2 },
        { { 0, 0 }, { 1, 0 }, { 0, 0 }, { 0, -1 }, pi / 2 }, // either turn: no sign
        { { 0, 0 }, { 1, 0 }, { 5, 5 }, { 3, 5 }, pi },
        { { 0, 0 }, { 2, 2 }, { 7, 0 }, { 8, 1 }, 0.0f }, // parallel, apart and of other lengths
        { { 0, 0 }, { 1, 0 }, { 0, 0 }, { 1, 1 }, pi / 4 },
    };
    // An absolute tolerance is used because one expected angle is 0, where EXPECT_FLOAT_EQ would
    // leave practically no room for rounding.
    for (const auto& c : cases)
        EXPECT_NEAR(orvane::angleBetweenLines(c.p0, c.p1, c.p2, c.p3), c.expected, 1e-6f);
    // NaN compares unequal even to itself, so it needs isnan and cannot sit in the table above.
    EXPECT_TRUE(std::isnan(orvane::angleBetweenLines({ 1, 1 }, { 1, 1 }, { 0, 0 }, { 1, 0 })));
}

TEST(Geometry, AngleBetweenVectorsTreatsTheZeroVectorAsPerpendicular)
{
    // Lengths play no part in the result: (3, 3) and (1, 1) are 0 apart.
    const struct
    {
        P a, b;
        float expected;
    } cases[] = {
        { { 1, 0 }, { 0, 0 }, pi / 2 },
        { { 1, 0 }, { -2, 0 }, pi },
        { { 3, 3 }, { 1, 1 }, 0.0f },
        { { 0, 2 }, { 5, 0 }, pi / 2 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(orvane::angleBetweenVectors(c.a, c.b), c.expected, 1e-6f)
            << c.a.toString() << " " << c.b.toString();
}

} // namespace
