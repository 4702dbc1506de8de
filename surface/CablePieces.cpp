/*
 * Turns the turn squares of a cable into picture pieces: corners on the squares, straight runs
 * between them and a lead into each port. Runs are found as the union of two neighbouring squares,
 * and a corner's picture follows from how the two unions that meet there lie to each other. The
 * frames are copied out before the pieces are put into glow order, so the two lists of a drawing
 * differ in order.
 */
#include "surface/CablePieces.h"

#include "surface/MoveArray.h"

#include <cmath>
#include <cstdlib>

namespace orvane
{

using Rect = CablePieces::Rect;

juce::String CablePieces::cornerPicture(Rect s, Rect d)
{
    // A square rectangle passes this test and the next one, so it takes the direction of the
    // other.
    if (s.getWidth() >= s.getHeight() && d.getWidth() >= d.getHeight())
        return horizontal;
    if (s.getWidth() <= s.getHeight() && d.getWidth() <= d.getHeight())
        return vertical;
    // Each test has two mirrored halves so that the order of the runs does not matter. A run down
    // (0, 0, 40, 200) and a run right (0, 0, 200, 40) share their top left; the first ends lower
    // and further left, which gives the south-east corner.
    if ((s.getBottom() > d.getBottom() && s.getRight() < d.getRight()) ||
        (s.getBottom() < d.getBottom() && s.getRight() > d.getRight()))
        return southEast;
    if ((s.getBottom() < d.getBottom() && s.getX() < d.getX()) ||
        (s.getBottom() > d.getBottom() && s.getX() > d.getX()))
        return southWest;
    if ((s.getY() < d.getY() && s.getRight() < d.getRight()) ||
        (s.getY() > d.getY() && s.getRight() > d.getRight()))
        return northEast;
    return northWest;
}

CablePieces::Piece CablePieces::lead(Rect port, Rect square)
{
    const auto dx = static_cast<int>(port.getX() - square.getX());
    const auto dy = static_cast<int>(port.getY() - square.getY());
    auto length = [](float value) { return std::trunc(value); };
    // The longer distance picks the direction, and a tie goes sideways.
    if (std::abs(dy) > std::abs(dx))
    {
        // The lead reaches the port's far edge, not its near one: from a square ending at 140 to a
        // port ending at 220.5 it is 80 long, the fraction cut off.
        const Rect frame = dy >= 0 ? Rect(square.getX(), square.getBottom(), square.getWidth(),
                                          length(port.getBottom() - square.getBottom()))
                                   : Rect(square.getX(), port.getY(), square.getWidth(),
                                          length(square.getY() - port.getY()));
        return { vertical, frame };
    }
    const Rect frame =
        dx >= 0 ? Rect(square.getRight(), square.getY(), length(port.getRight() - square.getRight()),
                       square.getHeight())
                : Rect(port.getX(), square.getY(), length(square.getX() - port.getX()), square.getHeight());
    return { horizontal, frame };
}

CablePieces::Drawing CablePieces::draw(Rect ps, Rect pd, const std::vector<Rect>& c)
{
    Drawing drawing;
    if (c.empty())
        return drawing;
    std::vector<Piece> pieces;
    const auto n = c.size();
    pieces.push_back({ cornerPicture(ps.getUnion(c[0]), n == 1 ? pd : c[0].getUnion(c[1])), c[0] });
    // Stored second, ahead of the runs, which is why the reordering below takes it from index 1.
    if (n >= 2)
        pieces.push_back({ cornerPicture(pd.getUnion(c[n - 1]), c[n - 1].getUnion(c[n - 2])), c[n - 1] });
    Rect previous;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const auto u = c[i].getUnion(c[i + 1]);
        // Neighbouring unions share the square between them, so their intersection is the inner
        // corner's frame.
        if (i >= 1)
            pieces.push_back({ cornerPicture(u, previous), u.getIntersection(previous) });
        // The run stops short of the squares, which carry their own corner pieces.
        if (u.getWidth() > u.getHeight())
            pieces.push_back(
                { horizontal, { u.getX() + 40.0f, u.getY(), u.getWidth() - 80.0f, u.getHeight() } });
        else
            pieces.push_back(
                { vertical, { u.getX(), u.getY() + 40.0f, u.getWidth(), u.getHeight() - 80.0f } });
        previous = u;
    }
    pieces.push_back(lead(ps, c[0]));
    pieces.push_back(lead(pd, c[n - 1]));

    for (const auto& piece : pieces)
        drawing.frames.push_back(piece.frame);
    // The last corner goes after the source lead, so the glow runs from the source to the destination.
    moveObjectFromIndex(pieces, 1, pieces.size() - 2);
    drawing.pulseOrder = std::move(pieces);
    return drawing;
}

} // namespace orvane
