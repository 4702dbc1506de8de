#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The vector page's own pictures, in the dark look:
    - "vrtx-vec-node" and "vrtx-vec-node-lit": a mix-envelope node, at rest and held by a finger;
    - "vrtx-vec-wave-000" .. "vrtx-vec-wave-095": the oscillators' waves as a wide scope trace, each drawn
      from the wave it plays. */
void registerVectorPanelPictures(platform::ui::ImageLibrary& library);

struct VectorPanelPictures
{
    VectorPanelPictures() = delete;

    static constexpr int nodeSize = 28;
    static constexpr int waveWidth = 200;
    static constexpr int waveHeight = 32;
};

} // namespace orvane
