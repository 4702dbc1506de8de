#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane
{

/** The pseudo-random sequence the cable depths are drawn from: the C library's additive generator, with a
    state of its own. The depths then look as they always have, and laying out cables leaves the process's
    rand() sequence (random presets, random picks) alone. */
class CableDepthGenerator
{
public:
    explicit CableDepthGenerator(unsigned int seed = 1) { seedWith(seed); }
    /** A seed of 0 starts as 1 does. */
    void seedWith(unsigned int seed);
    /** 0 to 2^31 - 1. */
    int next();

private:
    static constexpr int degree = 31;
    static constexpr int separation = 3;
    std::array<std::int32_t, degree> state{};
    int front = separation;
    int rear = 0;
};

/** Where a cable runs: the gutters it chains from one jack to the other and the 40-point squares it turns
    in. Pure geometry on rectangles in the surface's coordinates; the same jacks and gutters always give the
    same squares.

    A jack's location is the machine edge it sits on: 1 top, 2 bottom, 3 right, 4 left, 0 none. */
class CableLayout
{
public:
    using Rect = juce::Rectangle<float>;

    static constexpr float squareSize = 40.0f;
    /** Rounds the chain search takes past its first two steps before giving up on reaching the far gutter. */
    static constexpr int searchRounds = 10;

    struct Jack
    {
        Rect frame;
        int location = 0;
    };

    struct Result
    {
        /** The gutters from the source's to the destination's. */
        std::vector<Rect> chain;
        /** The squares the cable turns in, from the source end. Never empty. */
        std::vector<Rect> corners;
        /** Whether the search reached the destination's gutter; when not, that gutter ends the chain. */
        bool reached = true;
    };

    /** Lays a cable out from a source jack to a destination jack over the gutters (surface gutters first,
        then the screens', in the order the surface lists them). */
    static Result layout(const std::vector<Rect>& gutters, const Jack& source, const Jack& destination,
                         int surfaceWidth, int surfaceHeight);

    /** The 40-point square just outside a jack, on the side its location names. */
    static Rect stubSquare(const Jack& jack);
    /** The gutter of the jack's direction (horizontal for top and bottom, vertical for the sides) that
        overlaps it most; a later one needs a strictly larger overlap. None for location 0 or no overlap. */
    static std::optional<Rect> jackGutter(const std::vector<Rect>& gutters, const Jack& jack);
    /** Among the gutters crossing r (and not equal to it) that the line through the point crosses, the one
        nearest the point across its run; ties keep the earlier. */
    static std::optional<Rect> nearestGutter(const std::vector<Rect>& gutters, Rect r,
                                             juce::Point<float> point, int surfaceWidth, int surfaceHeight);
    /** Among the gutters crossing both rectangles, the one nearest the point; ties keep the earlier. */
    static std::optional<Rect> nearestGutter(const std::vector<Rect>& gutters, Rect r1, Rect r2,
                                             juce::Point<float> point);
};

} // namespace orvane
