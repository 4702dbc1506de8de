#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvane
{

/** The tint, fonts and pictures of the precision editors. Every call makes a new value. Message thread
    only. */
struct PrecisionKnobStyles
{
    PrecisionKnobStyles() = delete;

    /** The sequencer's spring green. */
    static juce::Colour tintColor();
    static juce::Font numberFont();
    static juce::Font unitsFont();
    static juce::Font tipFont();
    static juce::Font buttonFont();
    /** "precision-range": the gauge's scale, drawn behind the dial. */
    static juce::Image rangeImage();
    /** "precision-dial": the ring the finger turns. */
    static juce::Image dialImage();

    static juce::Image imageWithColor(juce::Colour colour, juce::Point<int> size, float alpha);

    static constexpr const char* rangeImageName = "precision-range";
    static constexpr const char* dialImageName = "precision-dial";
};

} // namespace orvane
