/*
 * These tests load the built plug-in through a PluginHost and check what a host sees. They cover
 * its identity, buses, MIDI, tail and its one program read straight through the VST3 unit
 * interface. They also cover its twelve parameters and their default texts, a state round trip
 * into a fresh instance, and audio that stays finite and within full scale while another thread
 * automates parameters. The last test opens the binary itself and reads its factory. Each test
 * builds its own PluginHost, and `load()` returns null when the plug-in cannot be instantiated.
 */
#include "PluginHost.h"
#include "TestUtilities.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <atomic>
#include <thread>

namespace
{
// Returns the first parameter whose name, taken to at most 100 characters, equals `name`, or
// nullptr when none does.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

// One row per parameter: the name the plug-in shows and the text its value shows right after
// loading.
struct ExpectedParameter
{
    const char* name;
    const char* defaultText;
};

// Order matters: row i is checked against the plug-in's parameter i. Names with non-ASCII letters
// are spelled as UTF-8 escape bytes.
const ExpectedParameter expectedParameters[] = {
    { "Typ", "Trompete" },
    { "Spiel", "Halten" },
    { "Druck", "60 %" },
    { "L\xc3\xa4nge", "3.0 s" },
    { "Flattern", "40 %" },
    { "Feuchte", "20 %" },
    { "Spannung", "50 %" },
    { "Backen", "Normal" },
    { "Absacker", "40 %" },
    { "Ausklang", "150 ms" },
    { "Kabine", "15 %" },
    { "Lautst\xc3\xa4rke", "0.0 dB" },
};
} // namespace

TEST (VST3Host, PresentsItsIdentity)
{
    PluginHost host;
    const auto description = host.describe();

    EXPECT_EQ (description.name, "Puffotron");
    EXPECT_EQ (description.manufacturerName, "Marovi Soft");
    // Compared with the build's version macro, so the test follows whatever version the build
    // defines.
    EXPECT_EQ (description.version, PUFFOTRON_VERSION);
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.category, "Instrument|Synth");
    // An instrument: no audio input channels and a stereo output.
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST (VST3Host, BusesMidiTailAndPrograms)
{
    PluginHost host;
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Puffotron");
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 3.0);
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    // The host reads the program list straight from the component: one program, no name.
    struct ComponentVisitor final : public juce::ExtensionsVisitor
    {
        // The visitor keeps a raw IComponent pointer without taking a reference, so it is only
        // used while `plugin` is alive.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
    // A successful queryInterface hands back a counted reference, which the release below gives
    // back.
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&unitInfo)),
               Steinberg::kResultOk);
    ASSERT_NE (unitInfo, nullptr);
    EXPECT_EQ (unitInfo->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo programList {};
    ASSERT_EQ (unitInfo->getProgramListInfo (0, programList), Steinberg::kResultOk);
    EXPECT_EQ (programList.programCount, 1);
    Steinberg::Vst::String128 programName {};
    ASSERT_EQ (unitInfo->getProgramName (programList.id, 0, programName), Steinberg::kResultOk);
    // An empty name leaves the String128 starting with its terminator.
    EXPECT_EQ (programName[0], 0);
    unitInfo->release();

    // Mono is accepted, anything wider refused.
    auto layout = plugin->getBusesLayout();
    // The layout is a copy: editing it only asks whether a layout would be accepted and leaves the
    // plug-in's own layout as it was.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::quadraphonic();
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout));
}

TEST (VST3Host, ListsTheTwelveParametersWithGermanNamesAndDefaultTexts)
{
    PluginHost host;
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);

    const auto parameters = plugin->getParameters();
    // At least, not exactly, twelve, because the wrapper may append parameters of its own.
    ASSERT_GE (parameters.size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (expectedParameters[i].name);
        EXPECT_EQ (parameters[i]->getName (100), utf8 (expectedParameters[i].name));
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), utf8 (expectedParameters[i].defaultText));
        EXPECT_TRUE (parameters[i]->isAutomatable());
    }

    // Whatever else the wrapper adds (bypass, MIDI controllers) comes after our twelve.
    for (int i = 12; i < parameters.size(); ++i)
        for (const auto& expected : expectedParameters)
            EXPECT_NE (parameters[i]->getName (100), utf8 (expected.name));
}

TEST (VST3Host, StateRestoresEveryParameterInAFreshInstance)
{
    PluginHost host;
    juce::MemoryBlock saved;
    juce::StringArray texts;

    {
        auto plugin = host.load();
        ASSERT_NE (plugin, nullptr);

        // A fixed seed makes the twelve values the same on every run.
        juce::Random random (1234);
        for (int i = 0; i < 12; ++i)
        {
            auto* parameter = plugin->getParameters()[i];
            parameter->setValueNotifyingHost (random.nextFloat());
            // The text is recorded after the value is set, so the comparison is by displayed text
            // rather than raw normalised value.
            texts.add (parameter->getCurrentValueAsText());
        }

        // The block below closes before `fresh` is loaded, so the first instance is gone when the
        // state is restored.
        plugin->getStateInformation (saved);
    }

    auto fresh = host.load();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (fresh->getParameters()[i]->getCurrentValueAsText(), texts[i]) << "parameter " << i;

    juce::MemoryBlock savedAgain;
    fresh->getStateInformation (savedAgain);
    // Saving the restored instance must give the same bytes, so a save, load and save cycle is
    // stable.
    EXPECT_EQ (savedAgain, saved);
}

TEST (VST3Host, RendersBoundedAudioWhileParametersChange)
{
    PluginHost host;

    // Each sample rate gets a new instance loaded with that rate and a maximum block of 4096.
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        constexpr int maximumBlock = 4096;
        auto plugin = host.load (sampleRate, maximumBlock);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, maximumBlock);

        // The automation thread writes parameters while this thread calls processBlock, so
        // parameter updates race audio processing for the whole run.
        std::atomic<bool> running { true };
        std::thread automation ([&] {
            juce::Random random (99);
            while (running)
            {
                // `nextInt (12)` picks an index from 0 to 11, so only the plug-in's own twelve
                // parameters are touched.
                auto* parameter = plugin->getParameters()[random.nextInt (12)];
                parameter->setValueNotifyingHost (random.nextFloat());
                std::this_thread::yield();
            }
        });

        juce::AudioBuffer<float> buffer (2, maximumBlock);
        juce::MidiBuffer midi;
        juce::Random random (7);
        // Starts at 24 and goes up by 5 per block, e.g. 24, 29, … 99, 104, then wraps back to 24
        // once the note is 100 or more.
        int note = 24;
        bool allFinite = true;
        float peak = 0.0f;

        // All sizes are at most the announced 4096, including odd ones such as 1, 3 and 441; 14
        // sizes times 8 repeats gives 112 blocks per rate.
        for (const int blockSize : { 1, 7, 32, 64, 128, 256, 441, 512, 1024, 2048, 4096, 3, 4096, 1000 })
        {
            for (int repeat = 0; repeat < 8; ++repeat)
            {
                midi.clear();
                // The velocity range is 1 to 127, so no note-on doubles as a note-off.
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) random.nextInt ({ 1, 128 })), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), 0);
                // On repeats 2 and 5 a note-off goes to `note - 3`, a note that may not be
                // sounding at all.
                if (repeat % 3 == 2)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note - 3), 0);
                note = note >= 100 ? 24 : note + 5;

                // With reallocation avoided the buffer keeps its 4096-sample storage. The old
                // contents are not kept or cleared, so the plug-in's output is what gets checked.
                buffer.setSize (2, blockSize, false, false, true);
                plugin->processBlock (buffer, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto sample = buffer.getSample (ch, i);
                        allFinite = allFinite && std::isfinite (sample);
                        peak = std::max (peak, std::abs (sample));
                    }
            }
        }

        // The automation thread is stopped and joined before releaseResources, so no parameter
        // write overlaps teardown.
        running = false;
        automation.join();
        plugin->releaseResources();

        EXPECT_TRUE (allFinite);
        // No sample may go above full scale.
        EXPECT_LE (peak, 1.0f);
    }
}

TEST (VST3Host, FactoryNamesTheMakerAndClassIdsEndInTheFourCharacterCodes)
{
    PluginHost host;
    auto plugin = host.load(); // keeps the module loaded and initialised while the factory is read
    ASSERT_NE (plugin, nullptr);

    // The bundle path comes from the `--plugin=` argument read in main.
    const auto bundle = juce::File (pluginPathFromCommandLine);
   #if JUCE_WINDOWS
    // The binary sits in a platform-specific folder inside the bundle.
    const auto binary = bundle.getChildFile ("Contents/x86_64-win/Puffotron.vst3");
   #else
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux/Puffotron.so");
   #endif
    juce::DynamicLibrary library;
    ASSERT_TRUE (library.open (binary.getFullPathName()));
    // `GetPluginFactory` is the entry point every VST3 module exports.
    auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*) ()> (library.getFunction ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Marovi Soft");
    // Only the scheme of the factory URL is checked.
    EXPECT_TRUE (juce::String (info.url).startsWith ("https://")) << info.url;

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // IPluginFactory2 gives PClassInfo2, which adds subcategories, version and vendor to each
    // class.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);

    int components = 0, controllers = 0;
    for (Steinberg::int32 i = 0; i < factory2->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 classInfo {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
        const juce::String category (classInfo.category);

        // The last eight bytes of the class identifier are the maker's and the plug-in's codes.
        EXPECT_EQ (juce::String (classInfo.cid + 8, 4), "Mrvs") << category;
        EXPECT_EQ (juce::String (classInfo.cid + 12, 4), "Pftn") << category;

        // Classes are counted by category; exactly one processor component and one controller are
        // expected.
        if (category == kVstAudioEffectClass)
        {
            ++components;
            EXPECT_STREQ (classInfo.name, "Puffotron");
            EXPECT_STREQ (classInfo.subCategories, "Instrument|Synth");
            EXPECT_STREQ (classInfo.version, PUFFOTRON_VERSION);
            EXPECT_STREQ (classInfo.vendor, "Marovi Soft");
        }
        else if (category == kVstComponentControllerClass)
        {
            ++controllers;
        }
    }

    EXPECT_EQ (components, 1);
    EXPECT_EQ (controllers, 1);
    // Both the queried IPluginFactory2 reference and the factory reference are released.
    factory2->release();
    factory->release();
}
