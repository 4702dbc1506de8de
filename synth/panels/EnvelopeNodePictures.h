#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The envelope editor's draggable points: "vrtx-env-node" (a ring with a bright core) and
    "vrtx-env-node-highlighted" (the same lit up, while a finger holds it), nodeSize points square. */
void registerEnvelopeNodePictures(platform::ui::ImageLibrary& library);

struct EnvelopeNodePictures
{
    EnvelopeNodePictures() = delete;

    static constexpr int nodeSize = 28;
    static inline const juce::String node{ "vrtx-env-node" };
    static inline const juce::String highlightedNode{ "vrtx-env-node-highlighted" };
};

} // namespace orvane
