#include "host/MachineViewController.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"
#include "host/SequenceCommands.h"

namespace orvane
{

juce::var MachineViewController::getDict() const
{
    juce::var dict(new juce::DynamicObject());
    if (mAudioProcessor != nullptr)
        SequenceCommands::writeSequenceSettings(*dict.getDynamicObject(), *mAudioProcessor, mTransport);
    else
        dict.getDynamicObject()->setProperty("currentLayers", juce::Array<juce::var>());
    getMidiLearnDict(dict);
    return dict;
}

void MachineViewController::setDict(const juce::var& dict)
{
    if (mAudioProcessor != nullptr)
        SequenceCommands::applySequenceSettings(dict, *mAudioProcessor);
    // A session saved before anything was learned brings no learn keys and changes nothing here.
    if (dict.hasProperty("ignoreSources") || dict.hasProperty("midiLearn"))
        setMidiLearnDict(dict);
}

} // namespace orvane
