#include "Deadline.h"
#include "HostileStates.h"
#include "PluginHost.h"
#include "TestUtilities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

namespace
{
constexpr int blockSize = 512;

// What a JUCE host keeps in its project for a VST3: the component's own block, in base64, inside
// the host's envelope. The host hands the inner block to the plug-in unchanged.
juce::MemoryBlock hostStateWith (const juce::MemoryBlock& componentBlock)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentBlock.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

juce::MemoryBlock hostStateWithDocument (const std::string& document)
{
    return hostStateWith (hostileStates::blockWithBytes (document));
}

void restore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
{
    plugin.setStateInformation (block.getData(), (int) block.getSize());
}

juce::MemoryBlock save (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}

std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (int i = 0; i < 12; ++i)
        values.push_back (plugin.getParameters()[i]->getValue());
    return values;
}

// Renders numBlocks blocks, with the given note on at the start and off after half of them
// (no note for a negative number); appends both channels to output.
void render (juce::AudioPluginInstance& plugin, int numBlocks, int note, std::vector<float>& output)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        midi.clear();
        if (note >= 0 && block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 10);
        if (note >= 0 && block == numBlocks / 2)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.insert (output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
    }
}

std::vector<float> playNote (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (44100.0, blockSize);
    std::vector<float> output;
    render (plugin, 60, 48, output);
    plugin.releaseResources();
    return output;
}

bool allFinite (const std::vector<float>& samples, size_t from = 0)
{
    return std::all_of (samples.begin() + (long) from, samples.end(), [] (float x) { return std::isfinite (x); });
}

float peakOf (const std::vector<float>& samples, size_t from = 0, size_t to = std::numeric_limits<size_t>::max())
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min (to, samples.size()); ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

// Whether two pictures of the window show the same. Where another window uncovered part of it, the
// plug-in repaints that part alone, and the edges of letters and shapes that cross its border come
// out a little different (seen: up to 15 in a channel); a knob at another value differs far more.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    constexpr int tolerance = 32;

    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (testutil::channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance)
                return false;

    return true;
}

// The host's window with the plug-in's view in it, as the X server shows it, taken with ImageMagick's
// import (without the sanitizer run-time that the sanitizer run preloads into this program): JUCE
// 7.0.5's own snapshot of an X window releases a shared memory segment it never had, and an X
// error ends the program. Under Wine a window's picture holds the host's part alone, so the
// Windows build compares no pictures.
#if JUCE_LINUX
constexpr bool canPictureThePluginView = true;

// Runs an X tool on the window, without the preloaded sanitizer run-time.
bool runOnWindow (juce::Component& window, juce::StringArray tool)
{
    const auto windowId = "0x" + juce::String::toHexString ((juce::pointer_sized_int) window.getPeer()->getNativeHandle());
    tool.insert (0, "env");
    tool.insert (1, "-u");
    tool.insert (2, "LD_PRELOAD");
    tool.set (tool.indexOf ("WINDOW"), windowId);

    juce::ChildProcess process;
    return process.start (tool) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

// Other tests show windows on the same display, and without a window manager the framework's
// toFront() raises nothing.
void raiseWindow (juce::Component& window) { runOnWindow (window, { "xdotool", "windowraise", "WINDOW" }); }

juce::Image windowPicture (juce::Component& window)
{
    const juce::TemporaryFile file (".png");

    if (! runOnWindow (window, { "import", "-silent", "-window", "WINDOW", file.getFile().getFullPathName() }))
        return {};

    return juce::ImageFileFormat::loadFrom (file.getFile());
}
#else
constexpr bool canPictureThePluginView = false;

void raiseWindow (juce::Component&) {}
juce::Image windowPicture (juce::Component&) { return {}; }
#endif

// Values away from every default, so that any block that gets through changes something.
void setOwnValues (juce::AudioPluginInstance& plugin)
{
    const float normalised[] = { 1.0f / 3.0f, 0.0f, 0.8f, 0.3f, 0.7f, 0.2f, 0.5f, 0.7f, 0.4f, 0.4f, 0.3f, 0.2f };
    for (int i = 0; i < 12; ++i)
        plugin.getParameters()[i]->setValueNotifyingHost (normalised[i]);

    // The host then reads back the values as the plug-in snapped them to their steps.
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
}
} // namespace

TEST (VST3HostHostileInput, StateBlocksAreRefusedOrReadForTheirParametersAlone)
{
    PluginHost host;
    ASSERT_NE (host.load(), nullptr);

    // The host keeps each block in its own envelope and hands it to the plug-in unchanged.
    hostileStates::Subject<juce::AudioPluginInstance> subject;
    subject.makeWithOwnValues = [&host] {
        auto plugin = host.load();
        setOwnValues (*plugin);
        return plugin;
    };
    subject.restore = [] (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block) { restore (plugin, hostStateWith (block)); };
    subject.values = parameterValues;
    subject.save = save;
    subject.playNote = playNote;

    // A valid state from elsewhere.
    const auto valid = hostileStates::blockWithBytes ("<PUFFOTRON><PARAM id=\"pressure\" value=\"0.25\"/><PARAM id=\"gain\" value=\"4\"/></PUFFOTRON>");
    hostileStates::expectEachCaseRefusedOrReadForItsParametersAlone (subject, hostileStates::cases(), valid);
}

TEST (VST3HostHostileInput, NotANumberAutomationWhileRenderingKeepsTheOutputFinite)
{
    PluginHost host;
    auto plugin = host.load (44100.0, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, blockSize);
    const auto parameters = plugin->getParameters();

    // Another thread sends not-a-number to the twelve parameters in turn, between valid values,
    // while notes sound.
    std::atomic<bool> running { true };
    std::thread automation ([&] {
        for (int i = 0; running; ++i)
        {
            auto* parameter = parameters[i % 12];
            parameter->setValueNotifyingHost ((i / 12) % 4 == 3 ? 0.5f : std::numeric_limits<float>::quiet_NaN());
            std::this_thread::yield();
        }
    });

    std::vector<float> output;
    for (int note = 36; note < 84; note += 7)
        render (*plugin, 20, note, output);

    running = false;
    automation.join();
    EXPECT_TRUE (allFinite (output)) << "while the host sends values that are not numbers";

    // Every parameter valid again: the old notes fade out, and a new one sounds and fades.
    for (int i = 0; i < 12; ++i)
        parameters[i]->setValueNotifyingHost (parameters[i]->getDefaultValue());

    render (*plugin, 400, -1, output);
    const auto start = output.size();
    render (*plugin, 200, 60, output);
    EXPECT_TRUE (allFinite (output, start));
    EXPECT_GT (peakOf (output, start), 0.01f) << "a new note sounds";
    EXPECT_LT (peakOf (output, output.size() - 4 * blockSize), 1e-3f) << "and fades out";
    plugin->releaseResources();
}

TEST (VST3HostHostileInput, NotANumberInASavedDocumentLeavesNotesSounding)
{
    PluginHost host;
    auto plugin = host.load (44100.0, blockSize);
    ASSERT_NE (plugin, nullptr);

    std::string document = "<PUFFOTRON>";
    for (const auto* id : { "pressure", "length", "flutter", "wetness", "tension", "cheeks", "sag", "release", "cabin", "gain", "type", "mode" })
        document += std::string ("<PARAM id=\"") + id + "\" value=\"nan\"/>";
    document += "</PUFFOTRON>";
    restore (*plugin, hostStateWithDocument (document));

    plugin->prepareToPlay (44100.0, blockSize);
    std::vector<float> output;
    render (*plugin, 200, 60, output);
    EXPECT_TRUE (allFinite (output));
    EXPECT_GT (peakOf (output), 0.01f) << "the note sounds";
    EXPECT_LT (peakOf (output, output.size() - 4 * blockSize), 1e-3f) << "and fades out";
    plugin->releaseResources();
}

TEST (VST3HostHostileInput, NotANumberAutomationWithTheEditorOpenKeepsTheValueTheKnobShows)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the host's editor window needs an X display";

    PluginHost host;
    auto plugin = host.load (44100.0, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);

    // A host with its transport stopped: blocks render, the message loop runs, no notes.
    const auto runHost = [&plugin] (int milliseconds)
    {
        std::vector<float> output;
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds; juce::Time::getMillisecondCounter() < end;)
        {
            render (*plugin, 1, -1, output);
            testutil::pumpMessages (10);
        }
        return output;
    };

    // The window's picture once it has stopped changing: the knob and its text repaint
    // asynchronously, later still when the machine is busy. Tests running beside this one show
    // windows on the same display, so the window is raised above them before each picture.
    const auto windowOnTop = [&editor, &runHost]
    {
        raiseWindow (*editor);
        runHost (50);
        return windowPicture (*editor);
    };
    const auto picture = [&windowOnTop, &runHost]
    {
        auto last = windowOnTop();
        for (int attempt = 0; attempt < 30; ++attempt)
        {
            runHost (100);
            auto next = windowOnTop();
            if (! next.isValid() || sameImage (next, last))
                return next;
            last = next;
        }
        return last;
    };
    // Whether the window comes to show the expected picture within a few seconds: another test's
    // window may still have covered it a moment ago.
    const auto comesToShow = [&picture, &runHost] (const juce::Image& expected)
    {
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            if (sameImage (picture(), expected))
                return true;
            runHost (500);
        }
        return false;
    };
    runHost (500);

    const std::pair<int, const char*> knobs[] = { { 11, "Lautst\xc3\xa4rke" }, { 2, "Druck" }, { 10, "Kabine" } };

    for (const auto& [index, name] : knobs)
    {
        auto* parameter = plugin->getParameters()[index];
        ASSERT_EQ (parameter->getName (100), utf8 (name));
        SCOPED_TRACE (parameter->getName (100));

        const auto showing = [&] (float normalised)
        {
            parameter->setValueNotifyingHost (normalised);
            runHost (300);
            return picture();
        };

        const auto elsewhere = showing (0.75f);
        const auto held = showing (0.3f);
        if (canPictureThePluginView)
        {
            ASSERT_TRUE (held.isValid());
            ASSERT_FALSE (sameImage (held, elsewhere)) << "the picture shows the knob";
        }
        const auto heldText = parameter->getCurrentValueAsText();
        const auto heldValue = parameter->getValue();
        const auto heldState = save (*plugin);

        // The host's automation sends not-a-number; a timer started after it must still fire.
        bool ticked = false;
        callWithDeadline (juce::String ("not a number for " + parameter->getName (100)).toStdString(), [&] {
            parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
            juce::Timer::callAfterDelay (100, [&ticked] { ticked = true; });
            EXPECT_TRUE (allFinite (runHost (500)));
        });

        EXPECT_TRUE (ticked) << "the message loop runs on";
        EXPECT_EQ (save (*plugin), heldState) << "the plug-in keeps its value";
        EXPECT_EQ (parameter->getCurrentValueAsText(), heldText) << "the host's display reads it back";
        EXPECT_EQ (parameter->getValue(), heldValue) << "the host's own copy of the value reads it back";
        EXPECT_TRUE (! canPictureThePluginView || comesToShow (held)) << "the knob shows it";

        // Infinities are clamped to the ends of the range; the host's copy holds the end too.
        for (const auto& [sent, end] : { std::pair { std::numeric_limits<float>::infinity(), 1.0f },
                                         std::pair { -std::numeric_limits<float>::infinity(), 0.0f } })
        {
            parameter->setValueNotifyingHost (sent);
            runHost (100);
            EXPECT_EQ (parameter->getValue(), end) << "the host's own copy of " << sent;
        }
    }

    // The framework's window embedding posts calls that must run before the window goes.
    testutil::pumpMessages (100);
    editor.reset();
    plugin->releaseResources();
}
