/*
 * Ties a machine's panel to its audio processor: controls to MIDI controllers, commands to the
 * sequence, and state to dictionaries. A changed control posts a controller message to the engine,
 * and controller messages arriving in handleMessages set the mapped controls. Clearing and
 * restoring loops go the same way, as a set of replacements handed over in one call. Without a
 * processor the sequence edits do nothing, so setAudioProcessor or setGraph has to come before
 * them. The helpers that save and load envelopes, patterns and sounds work only on their
 * arguments.
 */
#include "surface/MachineObject.h"

#include "engine/Synthesiser.h"
#include "engine/Transport.h"
#include "host/CopyManager.h"
#include "host/MachineStateDictionaries.h"
#include "host/MachineViewController.h"
#include "host/SequenceCommands.h"
#include "platform/Clock.h"
#include "platform/ui/Button.h"

#include <cmath>
#include <type_traits>

namespace orvane
{

using platform::ui::Control;

namespace
{

constexpr double collectorSampleRate = 44100.0;
constexpr int controlChannel = 1;
constexpr int numControllerNumbers = 128;

} // namespace

MachineObject::MachineObject(int /*bufferSize*/)
{
    mMidiCollector.reset(collectorSampleRate);
}

MachineObject::~MachineObject()
{
    unmapControls();
}

//==================================================================================================
// Life and graph

void MachineObject::setAudioProcessor(MachineAudioProcessor* processor)
{
    // The old registration is dropped before the pointer changes, then the panel registers with
    // the new processor; null leaves it unregistered. Controls mapped earlier do not give their
    // values to the new processor, as mapControl does that only at mapping time.
    mRegistration.reset();
    mAudioProcessor = processor;
    if (processor != nullptr)
        mRegistration = MachinePanelAttachment(*processor, *this);
}

void MachineObject::setGraph(juce::AudioProcessorGraph* graph,
                             std::unique_ptr<MachineAudioProcessor> processor)
{
    // A null graph only forgets the node: the current processor stays set, and a processor passed
    // along with it is destroyed on return.
    mGraph = graph;
    mNode = nullptr;
    if (graph == nullptr)
        return;
    if (processor != nullptr)
    {
        // The raw pointer is taken first because the move empties processor and hands ownership to
        // the graph.
        auto* raw = processor.get();
        mNode = graph->addNode(std::move(processor));
        setAudioProcessor(raw);
        return;
    }
    // With no new processor, the node of the one already set is looked up; mNode stays null if the
    // graph does not hold it.
    for (auto* candidate : graph->getNodes())
        if (candidate->getProcessor() == mAudioProcessor)
            mNode = candidate;
}

juce::String MachineObject::getName(const OVDeviceManager& catalogue) const
{
    const auto record = catalogue.deviceDataForClassName(machineClassName());
    if (record == nullptr || record->deviceName().isEmpty())
        return "Unknown Machine";
    return record->deviceName().toUpperCase();
}

juce::StringArray MachineObject::samplesNamed(const juce::String& prefix)
{
    return MachineViewController::samplesNamed(prefix);
}

int MachineObject::rootNoteForFile(const juce::String& fileName)
{
    return MachineViewController::rootNoteForFile(fileName);
}

//==================================================================================================
// Controls

void MachineObject::mapControl(Control* control, int number)
{
    if (control == nullptr || number < 0 || number >= numControllerNumbers)
        return;
    if (mAudioProcessor != nullptr)
        // The control's state now is where the controller starts in every loop.
        mAudioProcessor->setControllerValueEverywhere(controlChannel, number, getValueOfControl(*control));
    // Mapping a number again puts the new control in place of the old one, while one control may
    // sit under several numbers.
    mControlMap[number] = control;

    // A control is hooked once, however many numbers it is mapped under; a new control at the address of
    // one that is gone gets hooks of its own.
    auto& actions = mControlActions[control];
    const bool hooked = !actions.empty() && actions.front().isActive();
    if (hooked)
        return;
    actions.clear();
    // The callbacks capture this, which is why the destructor unmaps the controls.
    actions.push_back(
        control->addTarget([this](Control& c, Control::Event) { controlChanged(c); }, Control::valueChanged));
    actions.push_back(control->addTarget([this](Control& c, Control::Event) { controlTouched(c); },
                                         Control::touchDown | Control::touchDragEnter));
    // Sliding off a control counts as a release and sliding back on as a new touch.
    actions.push_back(
        control->addTarget([this](Control& c, Control::Event) { controlReleased(c); },
                           Control::touchUpInside | Control::touchUpOutside | Control::touchDragExit));
}

void MachineObject::unmapControls()
{
    mControlActions.clear();
    mControlMap.clear();
}

// The first match in the map wins, so a control under several numbers sends on one of them yet
// follows them all. The result is 0 both for a control mapped under 0 and for one that is not
// mapped.
int MachineObject::numberForControl(const Control& control) const
{
    for (const auto& [number, mapped] : mControlMap)
        if (mapped.getComponent() == &control)
            return number;
    return 0;
}

// The map does not keep controls alive: null comes back for a number never mapped and also for one
// whose control has been destroyed.
Control* MachineObject::controlForNumber(int number) const
{
    const auto found = mControlMap.find(number);
    return found != mControlMap.end() ? found->second.getComponent() : nullptr;
}

void MachineObject::controlTouched(Control& control)
{
    if (mAudioProcessor != nullptr)
        mAudioProcessor->addTouchedControl(numberForControl(control), controlChannel);
    // Buttons act as the finger lands.
    if (dynamic_cast<platform::ui::Button*>(&control) != nullptr)
    {
        // The selection flips before the message is built, so a value taken from the selection is
        // the new one.
        control.setSelected(!control.isSelected());
        controlChanged(control);
    }
}

void MachineObject::controlReleased(Control& control)
{
    if (mAudioProcessor != nullptr)
        mAudioProcessor->removeTouchedControl(numberForControl(control), controlChannel);
}

void MachineObject::controlChanged(Control& control)
{
    if (mAudioProcessor == nullptr)
        return;
    // A controller value has seven bits: 127 passes unchanged, 128 would become 0 and 200 would
    // become 72.
    const auto message = MidiMessage::controllerEvent(controlChannel, numberForControl(control),
                                                      getValueOfControl(control) & 0x7F);
    mAudioProcessor->postMessageToEngine(MidiMessage(message, platform::absoluteTime()));
}

void MachineObject::handleMessages(const juce::MidiBuffer& messages)
{
    // Controller numbers with no live control are skipped. The channel is not compared, so a
    // controller on any channel moves the panel.
    for (const auto metadata : messages)
    {
        const auto message = metadata.getMessage();
        if (!message.isController())
            continue;
        if (auto* control = controlForNumber(message.getControllerNumber()))
            setValueForControl(message.getControllerValue(), *control);
    }
}

//==================================================================================================
// Sequences

void MachineObject::setSequenceOverdub(bool overdub)
{
    if (mAudioProcessor != nullptr)
        mAudioProcessor->replaceMode = !overdub;
}

bool MachineObject::isSequenceOverdub() const
{
    return mAudioProcessor != nullptr && !mAudioProcessor->replaceMode.load();
}

CopyManager& MachineObject::copyManager() const
{
    return mCopyManager != nullptr ? *mCopyManager : CopyManager::sharedCopyManager();
}

void MachineObject::sequenceCopy()
{
    // typeid(*this) is the concrete machine class, so a clip is filed under the class it came from
    // and paste asks for that same class.
    if (mAudioProcessor != nullptr)
        SequenceCommands::copyCurrentLoop(*mAudioProcessor, copyManager(), typeid(*this));
}

void MachineObject::sequenceCut()
{
    sequenceCopy();
    sequenceClear();
}

void MachineObject::sequencePaste()
{
    // False when the clipboard holds no clip of this kind: nothing to paste.
    if (mAudioProcessor != nullptr)
        (void)SequenceCommands::pasteIntoCurrentLoop(*mAudioProcessor, copyManager(), typeid(*this), false);
}

void MachineObject::sequencePasteToFillLoop()
{
    // False when the clipboard holds no clip of this kind: nothing to paste.
    if (mAudioProcessor != nullptr)
        (void)SequenceCommands::pasteIntoCurrentLoop(*mAudioProcessor, copyManager(), typeid(*this), true);
}

bool MachineObject::hasSequenceClipboard() const
{
    return copyManager().hasClipBoardForClass(typeid(*this));
}

void MachineObject::sequenceClear()
{
    if (mAudioProcessor == nullptr)
        return;
    SequenceCommands::Replacements loops(1);
    loops[0].index = SequenceCommands::currentIndexOf(*mAudioProcessor);
    // emplace gives empty contents rather than no value, so the loop's notes and controls are both
    // replaced by nothing.
    loops[0].notes.emplace();
    loops[0].controls.emplace();
    SequenceCommands::handOver(*mAudioProcessor, loops);
}

void MachineObject::sequenceClearPitchForLoop()
{
    if (mAudioProcessor == nullptr)
        return;
    // The index is read once so that the notes are written back to the loop they came from, even
    // if the current loop changes in between.
    const int index = SequenceCommands::currentIndexOf(*mAudioProcessor);
    SequenceCommands::replaceLoopNotes(
        *mAudioProcessor, index,
        SequenceCommands::withoutPitchWheel(SequenceCommands::notesOfLoop(*mAudioProcessor, index)));
}

void MachineObject::sequenceClearForTable()
{
    if (mAudioProcessor == nullptr)
        return;
    const int current = SequenceCommands::currentIndexOf(*mAudioProcessor);
    SequenceCommands::Replacements loops(static_cast<size_t>(numSequences));
    for (int i = 0; i < numSequences; ++i)
    {
        auto& loop = loops[static_cast<size_t>(i)];
        loop.index = i;
        loop.notes.emplace();
        // Only the current loop gets empty controls: with loop 2 current, the entry for loop 0
        // carries empty notes and no value for its controls.
        if (i == current)
            loop.controls.emplace();
    }
    SequenceCommands::handOver(*mAudioProcessor, loops);
}

void MachineObject::quantize(double grid, double amount)
{
    if (mAudioProcessor != nullptr)
        mAudioProcessor->quantizeSequenceNotes(SequenceCommands::currentIndexOf(*mAudioProcessor), grid,
                                               amount);
}

int MachineObject::sequencesInUse() const
{
    // The object's own transport is asked first, then the processor's; with neither, all
    // numSequences loops count as in use. getDataForAllSequences saves just this many, counted
    // from loop 0.
    const auto* t = mTransport;
    if (t == nullptr && mAudioProcessor != nullptr)
        t = mAudioProcessor->getTransport();
    return t != nullptr ? juce::jlimit(0, numSequences, t->getNumSequences()) : numSequences;
}

juce::var MachineObject::getDataForSequence(int index) const
{
    if (mAudioProcessor == nullptr)
        return {};
    return SequenceCommands::snapshotOfLoops(*mAudioProcessor, index, 1);
}

juce::var MachineObject::getDataForAllSequences() const
{
    if (mAudioProcessor == nullptr)
        return {};
    return SequenceCommands::snapshotOfLoops(*mAudioProcessor, 0, sequencesInUse());
}

void MachineObject::setDataForSequence(const juce::var& data, int index)
{
    // The range check also guards restore's special value: an index of -1 let through would
    // restore all loops instead of one.
    if (index >= 0 && index < numSequences)
        restore(data, index);
}

void MachineObject::setDataForAllSequences(const juce::var& data)
{
    restore(data, -1);
}

void MachineObject::restore(const juce::var& data, int singleIndex)
{
    if (mAudioProcessor == nullptr)
        return;
    auto loops = SequenceCommands::replacementsFromSnapshot(data, singleIndex, false);
    SequenceCommands::handOver(*mAudioProcessor, loops);
    sequenceUpdated();
}

//==================================================================================================
// State dictionaries

juce::var MachineObject::getDict() const
{
    juce::var dict(new juce::DynamicObject());
    auto& d = *dict.getDynamicObject();
    if (mAudioProcessor != nullptr)
        SequenceCommands::writeSequenceSettings(d, *mAudioProcessor, mTransport);
    else
        d.setProperty("currentLayers", juce::Array<juce::var>());
    // An empty name is left out, and setDict reads a missing one as "Untitled", so an unnamed
    // machine comes back with that name.
    if (mPresetName.isNotEmpty())
        d.setProperty("presetName", mPresetName);
    d.setProperty("isFactory", mIsPresetFactory);
    return dict;
}

void MachineObject::setDict(const juce::var& dict)
{
    if (mAudioProcessor != nullptr)
        SequenceCommands::applySequenceSettings(dict, *mAudioProcessor);
    // Missing keys set defaults rather than keep the old values, so a preset without the flag
    // counts as a factory one.
    mPresetName = dict.hasProperty("presetName") ? dict["presetName"].toString() : juce::String("Untitled");
    mIsPresetFactory = dict.hasProperty("isFactory") ? static_cast<bool>(dict["isFactory"]) : true;
}

juce::var MachineObject::saveADSR(const ADSR& envelope)
{
    return MachineStateDictionaries::saveADSR(envelope);
}

void MachineObject::loadADSR(const juce::var& dictionary, ADSR& envelope)
{
    MachineStateDictionaries::loadADSR(dictionary, envelope);
}

juce::var MachineObject::saveMidiBuffer(const juce::MidiBuffer& buffer)
{
    return MachineStateDictionaries::saveMidiBuffer(buffer);
}

juce::MidiBuffer MachineObject::loadMidiBuffer(const juce::var& eventList)
{
    return MachineStateDictionaries::loadMidiBuffer(eventList);
}

juce::var MachineObject::saveArpPattern(const ArpPattern& pattern)
{
    auto dictionary = MachineStateDictionaries::saveArpPattern(pattern);
    auto& d = *dictionary.getDynamicObject();
    // The events are stored under "seq" here, in place of any "sequence" entry from the shared
    // saver.
    d.removeProperty("sequence");
    d.setProperty("seq", saveMidiBuffer(pattern.events));
    return dictionary;
}

void MachineObject::loadIntoArpPattern(const juce::var& dictionary, ArpPattern& pattern)
{
    MachineStateDictionaries::loadIntoArpPattern(dictionary, pattern);
}

juce::var MachineObject::saveArp(const Arp& arp)
{
    juce::Array<juce::var> patterns;
    for (int i = 0; i < arp.getNumPatterns(); ++i)
        if (const auto* pattern = arp.getPattern(i))
            patterns.add(saveArpPattern(*pattern));
    juce::var dictionary(new juce::DynamicObject());
    dictionary.getDynamicObject()->setProperty("patterns", patterns);
    return dictionary;
}

void MachineObject::loadIntoArp(const juce::var& dictionary, Arp& arp)
{
    MachineStateDictionaries::loadIntoArp(dictionary, arp);
}

juce::var MachineObject::savekSound(const kSamplerSound& sound, const ElementPaths& paths)
{
    juce::var dictionary(new juce::DynamicObject());
    auto& d = *dictionary.getDynamicObject();
    d.setProperty("type", "kSound");
    d.setProperty("reverse", sound.reverse);
    d.setProperty("adsr", saveADSR(sound.adsr));
    d.setProperty("pitchShift", double(sound.basePitch));
    d.setProperty("leftOutputChannel", int(sound.leftOutputChannel));
    d.setProperty("rightOutputChannel", int(sound.rightOutputChannel));
    d.setProperty("midiNotesHex", MachineStateDictionaries::noteSetText(sound.midiNotes, 16));
    d.setProperty("audioPath", paths.nameFor(sound.audioPath));
    d.setProperty("rootNote", int(sound.rootNote));
    d.setProperty("gate", sound.gate != 0);
    d.setProperty("length", int(sound.length));
    d.setProperty("gain", double(sound.level));
    return dictionary;
}

kSamplerSound::Ptr MachineObject::loadkSound(const juce::var& dictionary, const ElementPaths& paths)
{
    // Null is the answer for a path that is empty or not text, for a file that is not there and
    // for one the sound itself reports missing, so callers have to check.
    const auto& stored = dictionary["audioPath"];
    if (!stored.isString() || stored.toString().isEmpty())
        return nullptr;
    const auto file = paths.fileFor(stored.toString());
    if (!file.existsAsFile())
        return nullptr;

    auto setting = [&](const char* key)
    { return MachineStateDictionaries::storedSoundSetting(dictionary, key); };
    // Missing reads as 0; a value the field cannot take leaves what the sound has.
    auto apply = [&](const char* key, auto& field)
    {
        // For "gain", no key sets the level to 0, a usable 0.5 sets it to 0.5, and an unusable
        // value keeps the level the constructor gave.
        const auto value = setting(key);
        if (!value.isMissing() && !value.isUsable())
            return;
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, bool>)
            field = value.value != 0.0;
        else
            field = static_cast<std::decay_t<decltype(field)>>(value.value);
    };

    kSamplerSound::Ptr sound(new kSamplerSound(file.getFullPathName(),
                                               MachineStateDictionaries::storedNoteSet(dictionary, false), 1,
                                               MachineStateDictionaries::storedRootNote(dictionary), 0, 0));
    if (sound->fileMissing)
        return nullptr;
    auto& s = *sound;
    apply("reverse", s.reverse);
    apply("gain", s.level);
    // Any usable value other than 0 turns the gate on, so 0.5 gives 1 where a plain conversion to
    // an integer would give 0.
    if (const auto gate = setting("gate"); gate.isMissing() || gate.isUsable())
        s.gate = gate.value != 0.0 ? 1 : 0;
    apply("length", s.length);
    if (dictionary["adsr"].getDynamicObject() != nullptr)
        loadADSR(dictionary["adsr"], s.adsr);
    apply("pitchShift", s.basePitch);
    apply("leftOutputChannel", s.leftOutputChannel);
    // Unlike the settings above, a missing right channel reads as 1, so a dictionary that names
    // neither channel gets left 0 and right 1.
    if (const auto right = setting("rightOutputChannel"); right.isMissing())
        s.rightOutputChannel = 1;
    else if (right.isUsable())
        s.rightOutputChannel = std::int32_t(right.value);
    // Comes last so that it works from the loaded values and not from those the constructor set.
    s.updateEnvelopes();
    return sound;
}

juce::var MachineObject::saveSynthesizer(const Synthesiser& synth, const ElementPaths& paths)
{
    juce::Array<juce::var> sounds;
    for (int i = 0; i < synth.getNumSounds(); ++i)
    {
        // The pointer holds a reference while the sound is read; sounds of another kind are left
        // out of the list.
        const SynthesiserSound::Ptr held(synth.getSound(i));
        if (const auto* sound = dynamic_cast<const kSamplerSound*>(held.get()))
            sounds.add(savekSound(*sound, paths));
    }
    juce::var dictionary(new juce::DynamicObject());
    dictionary.getDynamicObject()->setProperty("sounds", sounds);
    return dictionary;
}

void MachineObject::loadIntoSynthesizer(const juce::var& dictionary, Synthesiser& synth,
                                        const ElementPaths& paths)
{
    // The sounds join those the synthesiser already has, as nothing is cleared here. An entry of
    // another type, or one whose sound cannot be loaded, is passed over and the rest still load.
    if (const auto* entries = dictionary["sounds"].getArray())
        for (const auto& entry : *entries)
            if (entry["type"].isString() && entry["type"].toString() == "kSound")
                if (auto sound = loadkSound(entry, paths))
                    synth.addSound(SynthesiserSound::Ptr(sound.get()));
}

//==================================================================================================

float smoothedStep(float value, float reference)
{
    // One step from reference towards value: about 2.2 % of the gap when it is wider than 0.05,
    // about 0.28 % otherwise. Towards 1, a reference of 0 gives 0.0224 and one of 0.98 gives about
    // 0.98006. A step covers only part of the gap, so it does not overshoot; the function keeps no
    // state, so going on means passing the result back in as the next reference.
    constexpr float fast = 0.022420576f;
    constexpr float slow = 0.0028304539f;
    const float difference = value - reference;
    return reference + difference * (std::abs(difference) > 0.05f ? fast : slow);
}

} // namespace orvane
