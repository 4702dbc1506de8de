/*
 * Works out the path of a cable between two jacks as a chain of crossing gutters and a list of
 * turn squares. Each jack is first given a stub square and, where one overlaps it, a gutter; the
 * search then links the two gutters through others near the middle of the cable. A second pass
 * walks the chain and places squares at the ends and where the direction changes, each shifted by
 * a drawn depth. The generator is reseeded from coordinates before each draw, so the result
 * depends only on the arguments.
 */
#include "surface/CableLayout.h"

#include "surface/SurfaceGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvane
{

using Rect = CableLayout::Rect;

void CableDepthGenerator::seedWith(unsigned int seed)
{
    if (seed == 0)
        seed = 1;
    // As the C library seeds its own: a multiplicative congruential fill, then 310 draws thrown away.
    auto word = static_cast<std::int32_t>(seed);
    state[0] = word;
    for (int i = 1; i < degree; ++i)
    {
        // Computes 16807 * word modulo 2^31 - 1 in two parts, so that no product leaves 32 bits; a
        // negative difference is brought back by adding the modulus. Seed 1 gives 16807 and then
        // 282475249.
        const long hi = word / 127773;
        const long lo = word % 127773;
        word = static_cast<std::int32_t>(16807 * lo - 2836 * hi);
        if (word < 0)
            word += 2147483647;
        state[size_t(i)] = word;
    }
    // Both indexes return to their starting places, so a reseeded generator repeats the draws of a
    // new one. They step together and so keep their distance of three around the ring.
    front = separation;
    rear = 0;
    for (int i = 0; i < degree * 10; ++i)
        next();
}

int CableDepthGenerator::next()
{
    auto& slot = state[size_t(front)];
    // The sum is made unsigned because it may overflow, which must wrap and is undefined for
    // signed integers. The sum replaces the front entry; the result drops its lowest bit, which
    // keeps it from being negative.
    const auto value = static_cast<std::uint32_t>(slot) + static_cast<std::uint32_t>(state[size_t(rear)]);
    slot = static_cast<std::int32_t>(value);
    front = (front + 1) % degree;
    rear = (rear + 1) % degree;
    return static_cast<int>(value >> 1);
}

namespace
{

float area(Rect r)
{
    return r.getWidth() * r.getHeight();
}

bool contains(const std::vector<Rect>& list, Rect r)
{
    return std::find(list.begin(), list.end(), r) != list.end();
}

bool sameOrientation(Rect a, Rect b)
{
    // A square counts as lying flat here, so a stub square used as a gutter matches a horizontal
    // gutter and differs from a vertical one.
    return (a.getWidth() < a.getHeight()) == (b.getWidth() < b.getHeight());
}

int whole(float value)
{
    return static_cast<int>(value);
}

/** How far along its run a gutter lies from the point. */
int distanceTo(Rect gutter, juce::Point<float> point)
{
    // Measured from the gutter's top or left edge, not its centre, and cut to whole points, so
    // gutters less than a point apart can tie.
    return SurfaceGeometry::isHorizontal(gutter) ? std::abs(whole(point.y - gutter.getY()))
                                                 : std::abs(whole(point.x - gutter.getX()));
}

} // namespace

Rect CableLayout::stubSquare(const Jack& jack)
{
    const auto r = jack.frame;
    // The square may be larger than the jack, and the offset is then negative: a jack 20 wide at x
    // 100 gets its square at x 90, with 10 points over on both sides.
    const auto centredX = r.getX() + (r.getWidth() - squareSize) / 2.0f;
    const auto centredY = r.getY() + (r.getHeight() - squareSize) / 2.0f;
    switch (jack.location)
    {
    case 2:
        return { centredX, r.getBottom(), squareSize, squareSize };
    case 4:
        return { r.getX() - squareSize, centredY, squareSize, squareSize };
    case 1:
        return { centredX, r.getY() - squareSize, squareSize, squareSize };
    default:
        return { r.getRight(), centredY, squareSize, squareSize };
    }
}

std::optional<Rect> CableLayout::jackGutter(const std::vector<Rect>& gutters, const Jack& jack)
{
    if (jack.location < 1 || jack.location > 4)
        return std::nullopt;
    const bool wantHorizontal = jack.location == 1 || jack.location == 2;
    std::optional<Rect> best;
    float bestArea = 0.0f;
    for (const auto& gutter : gutters)
    {
        if (SurfaceGeometry::isHorizontal(gutter) != wantHorizontal)
            continue;
        const auto overlap = area(gutter.getIntersection(jack.frame));
        // Starting from an area of 0 with a strict comparison leaves out gutters that merely touch
        // the jack's edge.
        if (overlap > bestArea)
        {
            best = gutter;
            bestArea = overlap;
        }
    }
    return best;
}

std::optional<Rect> CableLayout::nearestGutter(const std::vector<Rect>& gutters, Rect r,
                                               juce::Point<float> point, int surfaceWidth, int surfaceHeight)
{
    std::optional<Rect> best;
    int bestDistance = 0;
    for (const auto& gutter : gutters)
    {
        // Leaving out r itself makes the search step on to another gutter; r overlaps itself and
        // could otherwise be picked again.
        if (!gutter.intersects(r) || gutter == r)
            continue;
        // Only a gutter that the line through the point, across the gutter's run, reaches.
        const bool crossed = SurfaceGeometry::isHorizontal(gutter)
                                 ? point.x >= gutter.getX() && point.x < gutter.getRight() &&
                                       gutter.getBottom() > 0.0f && gutter.getY() < float(surfaceHeight)
                                 : point.y >= gutter.getY() && point.y < gutter.getBottom() &&
                                       gutter.getRight() > 0.0f && gutter.getX() < float(surfaceWidth);
        if (!crossed)
            continue;
        const auto distance = distanceTo(gutter, point);
        // The first candidate is taken whatever its distance, since the starting 0 is not a
        // measured value.
        if (!best || distance < bestDistance)
        {
            best = gutter;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<Rect> CableLayout::nearestGutter(const std::vector<Rect>& gutters, Rect r1, Rect r2,
                                               juce::Point<float> point)
{
    std::optional<Rect> best;
    int bestDistance = 0;
    for (const auto& gutter : gutters)
    {
        // Neither rectangle is ruled out by name, but layout() passes only pairs that do not cross
        // each other, so neither of them can be the answer there.
        if (!gutter.intersects(r1) || !gutter.intersects(r2))
            continue;
        const auto distance = distanceTo(gutter, point);
        if (!best || distance < bestDistance)
        {
            best = gutter;
            bestDistance = distance;
        }
    }
    return best;
}

CableLayout::Result CableLayout::layout(const std::vector<Rect>& gutters, const Jack& source,
                                        const Jack& destination, int surfaceWidth, int surfaceHeight)
{
    Result result;
    const auto ts = stubSquare(source);
    const auto td = stubSquare(destination);
    // A jack with no gutter of its own runs from its stub square, so every cable gets a shape.
    const auto gs = jackGutter(gutters, source).value_or(ts);
    const auto gd = jackGutter(gutters, destination).value_or(td);

    auto& chain = result.chain;
    chain.push_back(gs);
    // Gutters that already cross need no link between them, and the chain is just the two, or one
    // when both jacks share a gutter.
    if (!gs.intersects(gd))
    {
        // Halved in whole points, as the layout has always placed the middle.
        const int halfWidth = std::abs(whole(ts.getX() - td.getX())) / 2;
        const int halfHeight = std::abs(whole(ts.getY() - td.getY())) / 2;
        const juce::Point<float> middle{ std::min(ts.getX(), td.getX()) + float(halfWidth),
                                         std::min(ts.getY(), td.getY()) + float(halfHeight) };
        if (const auto both = nearestGutter(gutters, gs, gd, middle))
            chain.push_back(*both);
        else
        {
            result.reached = false;
            auto r = nearestGutter(gutters, gs, middle, surfaceWidth, surfaceHeight);
            if (r && !contains(chain, *r))
                chain.push_back(*r);
            if (r && r->intersects(gd))
                result.reached = true;
            // Each round prefers a gutter that crosses both the current one and the destination's,
            // and otherwise takes the one nearest the middle. The search may return to a gutter it
            // has already visited, which is not added again; the round limit ends such a
            // back-and-forth.
            for (int round = 0; r && !result.reached && round < searchRounds; ++round)
            {
                auto next = nearestGutter(gutters, *r, gd, middle);
                if (!next)
                    next = nearestGutter(gutters, *r, middle, surfaceWidth, surfaceHeight);
                r = next;
                if (!r)
                    break;
                if (!contains(chain, *r))
                    chain.push_back(*r);
                result.reached = r->intersects(gd);
            }
        }
    }
    if (!contains(chain, gd))
        chain.push_back(gd);

    // The turn squares, each pushed a little way into its gutter by a depth that depends only on where the
    // jacks are, so parallel cables do not lie on each other and a cable laid out again looks the same.
    const auto n = int(chain.size());
    auto& squares = result.corners;
    CableDepthGenerator generator;
    const auto jackSum = ts.getX() + ts.getY() + td.getX() + td.getY();
    // A chain of n gutters has n - 1 junctions and two ends, hence n + 1 steps. Here b is the
    // gutter being entered at an end, and the previous gutter at a junction.
    for (int i = 0; i <= n; ++i)
    {
        Rect a, b;
        if (i == 0)
        {
            a = ts;
            b = chain.front();
        }
        else if (i == n)
        {
            a = td;
            b = chain.back();
        }
        else
        {
            a = chain[size_t(i)];
            b = chain[size_t(i - 1)];
            // Two gutters running the same way make no turn, so the list can end up shorter than
            // the chain.
            if (sameOrientation(a, b))
                continue;
        }
        // Also true at a junction when a jack has no gutter and its stub square stands in the
        // chain.
        const bool stub = a == ts || a == td;
        auto t = whole(std::min(b.getWidth(), b.getHeight()));
        if (!stub)
            t = whole(std::min({ float(t), a.getWidth(), a.getHeight() }));
        // The room left beside a 40-point square. A gutter 60 across leaves 20, so the draw is 0
        // to 19 and the depth 6 to 25; with no room left the draw is 0 to 4, which also avoids a
        // modulo by zero.
        const auto range = t - int(squareSize);
        auto draw = [&generator, range]
        { return range > 0 ? generator.next() % range : generator.next() % 5; };
        int offA, offB;
        if (stub)
        {
            generator.seedWith(unsigned(whole(b.getY() + a.getY() + ts.getX() + td.getX())));
            const auto a1 = draw();
            generator.seedWith(unsigned(whole(b.getX() + a.getX() + ts.getY() + td.getY())));
            const auto a2 = draw();
            offA = a1 + 6;
            offB = a2 + 6;
        }
        else
        {
            generator.seedWith(unsigned(whole(a.getY() + a.getX() + jackSum)));
            const auto a1 = draw();
            generator.seedWith(unsigned(whole(b.getX() + b.getY() + jackSum)));
            const auto a2 = draw();
            // Assigned crosswise, unlike at the ends: offA comes from the previous gutter's
            // position and offB from this one's.
            offB = a1 + 6;
            offA = a2 + 6;
        }

        const auto meet = a.getIntersection(b);
        // Rectangles that do not overlap have no common corner, so the square starts from a's.
        Rect x{ meet.isEmpty() ? a.getX() : meet.getX(), meet.isEmpty() ? a.getY() : meet.getY(), squareSize,
                squareSize };
        float dx = 0.0f, dy = 0.0f;
        if (i == 0)
        {
            // The first square leaves the stub and sits inside the gutter: below its top edge for
            // a top or bottom jack, right of its left edge for a side jack.
            if (source.location == 1 || source.location == 2)
            {
                x.setY(b.getY());
                dy = float(offA);
            }
            else if (source.location == 3 || source.location == 4)
            {
                x.setX(b.getX());
                dx = float(offB);
            }
        }
        // Two overlapping squares would leave no run between them, so the newer one replaces the
        // older.
        if (!squares.empty() && x.intersects(squares.back()))
            squares.pop_back();
        if (squares.empty())
        {
            squares.push_back(x.translated(dx, dy));
            continue;
        }
        auto p = squares.back();
        const auto ex = whole(p.getX() - x.getX());
        const auto ey = whole(p.getY() - x.getY());
        // The larger distance decides the direction of the run from the previous square; equal
        // distances count as vertical.
        const bool horizontalRun = std::abs(ex) > std::abs(ey);
        const bool last = i == n;
        // True when a turn was skipped or replaced on the way. The previous square then moves to
        // line up with the final one, which keeps its place without a depth.
        const bool fewer = squares.size() < chain.size();
        if (last && fewer)
        {
            // The last turn lines up with the one before it.
            if (horizontalRun)
                p.setY(x.getBottom() - p.getHeight());
            else
                p.setX(x.getX());
            squares.back() = p;
        }
        if (horizontalRun)
        {
            if (last && !fewer)
            {
                // With a full set of turns both ends of the final run move to the same depth in
                // the last gutter: with its top at 300 and offA 12, both squares lie at 312.
                squares.pop_back();
                x.setY(b.getY());
                p.setY(b.getY() + float(offA));
                squares.push_back(p);
                dy = float(offA);
            }
            else
            {
                // Sharing the previous square's row keeps the run between them straight; the depth
                // then shifts the new square along that row.
                x.setY(p.getBottom() - squareSize);
                dx += float(offA);
            }
        }
        else
        {
            if (last && !fewer)
            {
                squares.pop_back();
                x.setX(b.getX());
                p.setX(b.getX() + float(offB));
                squares.push_back(p);
                dx = float(offB);
            }
            else
            {
                x.setX(p.getX());
                dy += float(offB);
            }
        }
        if (last && fewer)
            dx = dy = 0.0f;
        squares.push_back(x.translated(dx, dy));
    }
    return result;
}

} // namespace orvane
