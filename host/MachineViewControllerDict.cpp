#include "host/MachineViewController.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"

namespace orvane
{

juce::var MachineViewController::getDict() const
{
    juce::var dict(new juce::DynamicObject());
    auto& d = *dict.getDynamicObject();
    juce::Array<juce::var> layers;
    if (mAudioProcessor != nullptr)
    {
        // The flag is "replace": true while overdub is off.
        d.setProperty("overdub_enabled", mAudioProcessor->replaceMode.load());
        if (mTransport != nullptr)
            for (int s = 0; s < mTransport->getNumSequences(); ++s)
                layers.add(static_cast<float>(mAudioProcessor->getLayerCount(s)));
    }
    d.setProperty("currentLayers", layers);
    getMidiLearnDict(dict);
    return dict;
}

void MachineViewController::setDict(const juce::var& dict)
{
    if (mAudioProcessor != nullptr)
    {
        auto& processor = *mAudioProcessor;
        if (dict.hasProperty("quantize_note"))
            processor.quantizeNoteSetting = static_cast<float>(dict["quantize_note"]);
        if (dict.hasProperty("quantize_amount"))
            processor.quantizeStrength = static_cast<float>(dict["quantize_amount"]);
        if (dict.hasProperty("overdub_enabled"))
            processor.replaceMode = static_cast<bool>(dict["overdub_enabled"]);
        if (const auto* layers = dict["currentLayers"].getArray())
            for (int s = 0; s < juce::jmin(layers->size(), numSequences); ++s)
                processor.setLayerCount(s, static_cast<int>(layers->getReference(s)) & 0xff);
    }
    // A session saved before anything was learned brings no learn keys and changes nothing here.
    if (dict.hasProperty("ignoreSources") || dict.hasProperty("midiLearn"))
        setMidiLearnDict(dict);
}

} // namespace orvane
