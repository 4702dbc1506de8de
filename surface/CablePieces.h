#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace orvane
{

/** The pieces a routing cable is drawn with: straight runs and corners through its turn squares, and a lead
    into each jack. Pure geometry, in the cable's coordinates (the surface's). */
class CablePieces
{
public:
    using Rect = juce::Rectangle<float>;

    /** The short names of the piece pictures; a cable picture is "cable_" or "cable-highlight_" and one of
        them. */
    static constexpr const char* horizontal = "horizontal.png";
    static constexpr const char* vertical = "vertical.png";
    static constexpr const char* northEast = "ne.png";
    static constexpr const char* northWest = "nw.png";
    static constexpr const char* southEast = "se.png";
    static constexpr const char* southWest = "sw.png";

    struct Piece
    {
        /** The short picture name. */
        juce::String picture;
        Rect frame;
        bool operator==(const Piece& other) const { return picture == other.picture && frame == other.frame; }
    };

    /** The picture of the piece where two runs meet: straight when both run the same way, else the corner
        whose arms point along them. Either run may come first. */
    static juce::String cornerPicture(Rect s, Rect d);

    /** The full picture name of a piece, plain or highlighted. */
    static juce::String pictureName(const juce::String& shortName, bool highlighted)
    {
        return (highlighted ? "cable-highlight_" : "cable_") + shortName;
    }

    /** The pieces in the order they glow: first corner, the inner corners and runs in order, the source lead,
        the last corner, the destination lead (one square: corner, source lead, destination lead), between
        the source port ps and the destination port pd through the corners c. frames gives every piece's
        frame in drawing order. c must not be empty. */
    struct Drawing
    {
        std::vector<Piece> pulseOrder;
        std::vector<Rect> frames;
    };
    static Drawing draw(Rect ps, Rect pd, const std::vector<Rect>& c);

    /** The straight piece from a turn square into a jack. */
    static Piece lead(Rect port, Rect square);
};

} // namespace orvane
