// The built plug-in driven through its raw VST3 interfaces with what a broken host or a crafted
// project hands it. Every case that could crash runs in a child process of its own (a death test
// that expects a clean exit), so a crash fails that case and the rest still run; under the
// sanitizer run the child carries the address sanitizer too.

#include "HostileStates.h"

#include <gtest/gtest.h>

#if JUCE_LINUX

#include "RawVst3Host.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <thread>

namespace
{
using namespace rawvst3;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::uint64;

// A case's outcome: empty when it holds, else what went wrong.
using Outcome = std::string;

// Runs the case in a child process; the child reports a failure on its standard error and exits 1.
#define EXPECT_CASE_HOLDS_IN_CHILD(name, body)                                                      \
    EXPECT_EXIT (                                                                                    \
        {                                                                                            \
            limitMemoryOutsideTheSanitizer();                                                        \
            const Outcome outcome = (body) ();                                                       \
            if (! outcome.empty())                                                                   \
                std::fprintf (stderr, "%s: %s\n", std::string (name).c_str(), outcome.c_str());       \
            std::fflush (stderr);                                                                    \
            std::_Exit (outcome.empty() ? 0 : 1);                                                    \
        },                                                                                           \
        ::testing::ExitedWithCode (0), "")                                                           \
        << name

// The sanitizer reserves its shadow memory up front: it gets no limit on the address space.
bool underAddressSanitizer()
{
    const auto* preloaded = std::getenv ("LD_PRELOAD");
    return preloaded != nullptr && std::strstr (preloaded, "asan") != nullptr;
}

void limitAddressSpace (rlim_t bytes)
{
    if (! underAddressSanitizer())
    {
        const rlimit limit { bytes, bytes };
        setrlimit (RLIMIT_AS, &limit);
    }
}

// Without the sanitizer a runaway allocation ends as std::bad_alloc instead of taking the
// machine's memory.
void limitMemoryOutsideTheSanitizer() { limitAddressSpace (6ull << 30); }

// While this lives the process may take only a few MB more address space, touched or not (outside
// the sanitizer; under it, the resident memory below is the measure, shadow memory included).
struct FewMoreMegabytes
{
    FewMoreMegabytes() { limitAddressSpace ((rlim_t) statusKb ("VmSize") * 1024 + (16 << 20)); }
    ~FewMoreMegabytes() { limitMemoryOutsideTheSanitizer(); }
};

struct ChildProcessStyle
{
    ChildProcessStyle() { ::testing::GTEST_FLAG (death_test_style) = "threadsafe"; }
};

std::string describe (const char* what, double value) { return std::string (what) + " " + juce::String (value).toStdString(); }

bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float x) { return std::isfinite (x); });
}

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (auto x : samples)
        peak = std::max (peak, std::abs (x));
    return peak;
}

// A host window for the plug-in's view.
struct HostWindow
{
    HostWindow()
    {
        window.setSize (800, 600);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    void* handle() { return window.getPeer() != nullptr ? window.getPeer()->getNativeHandle() : nullptr; }

    juce::Component window;
};

// The plug-in's editor open in a host window, as long as this lives, served by the host's run loop
// in the frame (one frame for all views, as a host has one user-interface thread).
struct OpenView
{
    OpenView (Plugin& plugin, PlugFrame& frame)
        : view (plugin.controller->createView (Steinberg::Vst::ViewType::kEditor))
    {
        if (view != nullptr && window.handle() != nullptr)
        {
            view->setFrame (&frame);
            view->attached (window.handle(), Steinberg::kPlatformTypeX11EmbedWindowID);
        }
    }

    ~OpenView()
    {
        if (view != nullptr)
        {
            view->removed();
            view->setFrame (nullptr);
            view->release();
        }
    }

    Steinberg::IPlugView* view;
    HostWindow window;
};

//==============================================================================
// Component states: our document followed by the framework's private-data tail,
// [int64 0][private data][int64 size]"JUCEPrivateData", with sizes and contents a crafted
// project may hold.
constexpr const char* privateDataMagic = "JUCEPrivateData";

juce::MemoryBlock withTail (const juce::MemoryBlock& document, const juce::MemoryBlock& privateData, uint64 sizeField, bool zeroBeforeData = true)
{
    juce::MemoryOutputStream out;
    out.write (document.getData(), document.getSize());
    if (zeroBeforeData)
        out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 ((juce::int64) sizeField);
    out.write (privateDataMagic, std::strlen (privateDataMagic));
    return out.getMemoryBlock();
}

// Private data in the framework's binary tree format (ValueTree::writeToStream), made by hand.
juce::MemoryBlock tree (const std::function<void (juce::MemoryOutputStream&)>& body)
{
    juce::MemoryOutputStream out;
    out.writeString (privateDataMagic);
    body (out);
    return out.getMemoryBlock();
}

enum VarMarker : char { arrayMarker = 7, binaryMarker = 8 };

std::vector<std::pair<std::string, juce::MemoryBlock>> craftedPrivateData()
{
    return {
        { "a tree 100,000 levels deep", tree ([] (auto& out) {
              for (int level = 0; level < 100000; ++level)
              {
                  out.writeCompressedInt (0); // properties
                  out.writeCompressedInt (1); // children
                  out.writeString ("a");
              }
              out.writeCompressedInt (0);
              out.writeCompressedInt (0);
          }) },
        { "arrays nested 100,000 deep", tree ([] (auto& out) {
              out.writeCompressedInt (1);
              out.writeString ("Bypass");
              for (int level = 0; level < 100000; ++level)
              {
                  out.writeCompressedInt (1);
                  out.writeByte (arrayMarker);
                  out.writeCompressedInt (1);
              }
              out.writeCompressedInt (0);
          }) },
        { "an array of 2^31-1 elements", tree ([] (auto& out) {
              out.writeCompressedInt (1);
              out.writeString ("Bypass");
              out.writeCompressedInt (1);
              out.writeByte (arrayMarker);
              out.writeCompressedInt (0x7fffffff);
          }) },
        { "2^31-1 properties", tree ([] (auto& out) { out.writeCompressedInt (0x7fffffff); }) },
        { "2^31-1 children", tree ([] (auto& out) {
              out.writeCompressedInt (0);
              out.writeCompressedInt (0x7fffffff);
          }) },
        { "a binary value of 2 GB", tree ([] (auto& out) {
              out.writeCompressedInt (1);
              out.writeString ("Bypass");
              out.writeCompressedInt (0x7fffffff);
              out.writeByte (binaryMarker);
          }) },
    };
}

// A start that differs from every default, and the document that every case carries.
const std::string startDocument = "<PUFFOTRON><PARAM id=\"pressure\" value=\"0.25\"/><PARAM id=\"gain\" value=\"4\"/>"
                                  "<PARAM id=\"cabin\" value=\"0.7\"/></PUFFOTRON>";

// The values that a state holds, by parameter, as the parameters hold them.
std::map<juce::String, float> valuesIn (const juce::MemoryBlock& state)
{
    std::map<juce::String, float> values;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        for (auto* param : xml->getChildIterator())
            values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
    return values;
}

struct StateCase
{
    std::string name;
    std::function<juce::MemoryBlock()> block; // made in the child: some are large
    bool restoresDocument;                    // else the block changes nothing
    bool endless = false;
};

std::vector<StateCase> stateCases()
{
    const auto document = [] { return hostileStates::blockWithBytes (hostileStates::gainDocument); };
    const auto sizeCase = [document] (const std::string& name, uint64 size, bool restores) {
        return StateCase { "private-data size " + name, [document, size] { return withTail (document(), juce::MemoryBlock ("<x/>", 4), size); },
                           restores };
    };
    // The size of the block a size field sits in: the document, 8 zero bytes, 4 bytes of data, the
    // field and the magic.
    const auto blockSize = (uint64) document().getSize() + 8 + 4 + 8 + std::strlen (privateDataMagic);

    std::vector<StateCase> cases = {
        sizeCase ("2^32-1000", (1ull << 32) - 1000, false),
        sizeCase ("0xFFFFFC18FFFFFFFF", 0xFFFFFC18FFFFFFFFull, false),
        sizeCase ("2^63-1", (1ull << 63) - 1, false),
        sizeCase ("2^31", 1ull << 31, false),
        sizeCase ("2^64-1", ~0ull, false),
        sizeCase ("2^64-1000", ~0ull - 999, false),
        sizeCase ("0xFFFFFFFF", 0xFFFFFFFFull, false),
        sizeCase ("2^32+16", (1ull << 32) + 16, false),
        sizeCase ("2^31-1", (1ull << 31) - 1, false),
        sizeCase ("of the whole block", blockSize, false),
        sizeCase ("of the whole block + 1", blockSize + 1, false),
        // 0: no data; the 4 bytes belong to our block then, after the document's terminator.
        sizeCase ("0", 0, true),
        sizeCase ("true, data of another shape", 4, true),
        { "'<x/>', then 0x00000000FFFFFF00 without the zero before it",
          [] { return withTail (juce::MemoryBlock ("<x/>", 4), {}, 0x00000000FFFFFF00ull, false); }, false },
        { "an endless stream", [] { return juce::MemoryBlock(); }, false, true },
        { "a stream of 2 MB", [document] {
              auto block = document();
              block.setSize (2 << 20, true);
              return block;
          }, false },
    };

    for (auto& [name, data] : craftedPrivateData())
        cases.push_back ({ "true size, " + name, [document, data = data] { return withTail (document(), data, data.getSize()); }, true });

    return cases;
}

Outcome stateCaseHolds (const StateCase& c)
{
    Plugin plugin;
    Plugin reference;
    if (! plugin.ready || ! reference.ready)
        return "the plug-in did not load";

    const auto start = hostileStates::blockWithBytes (startDocument);
    plugin.restore (start);
    reference.restore (start);
    const auto unchanged = plugin.state();
    reference.restore (hostileStates::blockWithBytes (hostileStates::gainDocument));
    const auto documentRestored = reference.state();
    if (unchanged == documentRestored)
        return "the document changes nothing";

    const auto block = c.block();
    Stream stream (block);
    stream.endless = c.endless;

    resetPeakResident();
    const auto before = residentKb();
    {
        FewMoreMegabytes bound;
        plugin.component->setState (&stream);
    }
    const auto grewKb = peakResidentKb() - before;

    if (c.endless && stream.bytesDelivered > (2 << 20))
        return "read " + std::to_string (stream.bytesDelivered >> 20) + " MB of an endless stream";
    if (grewKb > 8 * 1024)
        return "the restore took " + std::to_string (grewKb / 1024) + " MB";

    const auto after = plugin.state();
    if (after != (c.restoresDocument ? documentRestored : unchanged))
        return after == unchanged ? "changed nothing, expected the document restored"
                                  : (after == documentRestored ? "restored the document, expected nothing changed" : "restored something else");

    // A valid block still restores afterwards.
    plugin.restore (hostileStates::blockWithBytes ("<PUFFOTRON><PARAM id=\"gain\" value=\"-6\"/></PUFFOTRON>"));
    return valuesIn (plugin.state())["gain"] == -6.0f ? Outcome() : "a valid block no longer restores";
}
} // namespace

TEST (VST3Interface, ComponentStatesRestoreTheirDocumentOrNothingWithinAFewMegabytes)
{
    ChildProcessStyle style;
    for (const auto& c : stateCases())
        EXPECT_CASE_HOLDS_IN_CHILD (c.name, [&c] { return stateCaseHolds (c); });
}

TEST (VST3Interface, TheClientsOwnPrivateDataStillRestores)
{
    // The block as the client writes it, bypass included, read back by a second instance.
    Plugin plugin, other;
    ASSERT_TRUE (plugin.ready && other.ready);
    plugin.restore (hostileStates::blockWithBytes (startDocument));
    const auto saved = plugin.state();
    ASSERT_NE (saved, other.state());
    EXPECT_EQ (other.restore (saved), Steinberg::kResultTrue);
    EXPECT_EQ (other.state(), saved);
}

//==============================================================================
// Not-a-number and infinities from the host, through the controller and through process.
namespace
{
struct NonFiniteCase
{
    const char* name;
    double value;
    double kept; // what the parameter holds after it, from a start of 0.3 (normalised)
};

const NonFiniteCase nonFiniteCases[] = {
    { "NaN", std::numeric_limits<double>::quiet_NaN(), 0.3 },
    { "-NaN", -std::numeric_limits<double>::quiet_NaN(), 0.3 },
    { "+inf", std::numeric_limits<double>::infinity(), 1.0 },
    { "-inf", -std::numeric_limits<double>::infinity(), 0.0 },
};

// Hands the parameter a value the way the case says, reporting what the plug-in tells the host back.
void send (Plugin& plugin, Steinberg::Vst::ParamID id, double value, bool throughProcess, ParameterChanges& reported)
{
    std::vector<float> left (512), right (512);
    ParameterChanges changes;
    if (throughProcess)
        changes.add (id, value);
    else
        plugin.controller->setParamNormalized (id, value);
    plugin.process (left, right, nullptr, &changes, &reported);
}
} // namespace

TEST (VST3Interface, NotANumberFromTheHostIsRefusedWhereItIsHandedIn)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the plug-in's editor needs an X display";

    // Two instances take the same calls; one is handed the case's value, the other what the
    // parameter is to keep. Everything the host can see must be the same for both.
    // Three of our own parameters, and the pitch wheel, which the host sends as a parameter too
    // (the framework turns ±inf into an integer there as it always did: NaN alone for that one).
    for (const auto* title : { "Lautst\xc3\xa4rke", "Druck", "Kabine", "pitch wheel" })
    {
        const bool isPitchWheel = std::string (title) == "pitch wheel";

        for (const auto& c : nonFiniteCases)
        {
            if (isPitchWheel && ! std::isnan (c.value))
                continue;

            for (const bool throughProcess : { false, true })
            {
                SCOPED_TRACE (std::string (title) + ", " + c.name + (throughProcess ? ", through process" : ", through the controller"));
                Plugin plugin, reference;
                ASSERT_TRUE (plugin.ready && reference.ready);
                // With the editor open its knob listens to the parameter and tells the host what it shows.
                PlugFrame frame;
                OpenView pluginView (plugin, frame), referenceView (reference, frame);
                ASSERT_TRUE (pluginView.view != nullptr && referenceView.view != nullptr);
                const auto id = isPitchWheel ? plugin.midiControllerId (Steinberg::Vst::kPitchBend)
                                             : plugin.parameterId (juce::CharPointer_UTF8 (title));
                ASSERT_NE (id, 0xffffffffu);

                ParameterChanges reported, reportedByReference;
                for (auto* instance : { &plugin, &reference })
                {
                    instance->start();
                    send (*instance, id, 0.3, false, reported);
                    send (*instance, id, 0.3, true, reported);
                }
                send (plugin, id, c.value, throughProcess, reported);
                send (reference, id, c.kept, throughProcess, reportedByReference);
                // The controller and the editor hear of changes on the message thread, which is
                // this one while the host's run loop serves the views.
                frame.runFor (500);

                EXPECT_EQ (plugin.controller->getParamNormalized (id), reference.controller->getParamNormalized (id))
                    << "what the host reads back";
                EXPECT_TRUE (std::isfinite (plugin.controller->getParamNormalized (id)));
                for (auto& queue : reported.queues)
                    for (auto& point : queue.points)
                        EXPECT_TRUE (std::isfinite (point.second)) << "process reported " << point.second << " for " << queue.id;
                for (const auto& edit : plugin.handler.editsSoFar())
                    EXPECT_TRUE (std::isfinite (edit.second)) << "the controller told the host " << edit.second << " for " << edit.first;
                // A host keeps its own copy of what it sent: a value the controller refuses or
                // clamps comes with a request to read the values back, on the thread the host
                // called from.
                const auto thisThread = std::this_thread::get_id();
                const bool notKeptAsSent = ! (c.value >= 0.0 && c.value <= 1.0) && ! throughProcess;
                EXPECT_EQ (plugin.handler.valueRestartsOn (thisThread),
                           reference.handler.valueRestartsOn (thisThread) + (notKeptAsSent ? 1 : 0))
                    << "requests to read the values back";
                EXPECT_EQ (plugin.state(), reference.state()) << "the saved state";

                const auto sound = plugin.renderNote (44100, 512);
                EXPECT_TRUE (allFinite (sound));
                EXPECT_EQ (sound, reference.renderNote (44100, 512)) << "the sound";
            }
        }
    }
}

//==============================================================================
// Host calls that the plug-in must survive: sample rates, block sizes, activation from another
// thread, dishonest process calls, window sizes and scales, and text for any value.
namespace
{
// A note rendered after the case, and again after a valid setup: finite, and sounding again.
Outcome rendersFiniteAndRecovers (Plugin& plugin, int blockSize)
{
    const auto sound = plugin.renderNote (22050, blockSize);
    if (! allFinite (sound))
        return "samples that are not finite";

    plugin.component->setActive (false);
    plugin.start (44100.0, 512);
    const auto again = plugin.renderNote (22050, 512);
    if (! allFinite (again) || peakOf (again) < 0.01f)
        return "no sound after a valid setup";
    return {};
}

struct HostCallCase
{
    std::string name;
    std::function<Outcome (Plugin&)> run;
};

std::vector<HostCallCase> hostCallCases()
{
    std::vector<HostCallCase> cases;

    // Rates that are zero, tiny, negative, not a number, infinite or absurd.
    for (const double rate : { 0.0, 1.0, 1e-310, -1.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1e9, 1e12 })
        cases.push_back ({ describe ("sample rate", rate), [rate] (Plugin& plugin) {
                              plugin.start (rate, 512);
                              return rendersFiniteAndRecovers (plugin, 512);
                          } });

    // Blocks longer than the announced maximum, and maxima that are no size at all.
    for (const auto& [maximum, block] : std::vector<std::pair<int32, int>> { { 512, 4096 }, { 512, 513 }, { 0, 512 }, { -1, 512 },
                                                                              { std::numeric_limits<int32>::max(), 512 } })
        cases.push_back ({ "blocks of " + std::to_string (block) + " after a maximum of " + std::to_string (maximum),
                           [maximum = maximum, block = block] (Plugin& plugin) {
                               plugin.start (44100.0, maximum);
                               const auto sound = plugin.renderNote (44100, block);
                               if (! allFinite (sound) || peakOf (sound) < 0.01f)
                                   return Outcome ("no finite sound");
                               return rendersFiniteAndRecovers (plugin, block);
                           } });

    // Activation and setup toggled from another thread while this one processes.
    cases.push_back ({ "activation and setup toggled while processing", [] (Plugin& plugin) {
                          plugin.start();
                          std::atomic<bool> running { true };
                          std::thread other ([&] {
                              for (int i = 0; running; ++i)
                              {
                                  plugin.component->setActive (i % 2 == 0);
                                  plugin.setup (i % 3 == 0 ? 48000.0 : 44100.0, i % 4 == 0 ? 256 : 512);
                              }
                          });
                          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
                          bool finite = true;
                          while (std::chrono::steady_clock::now() < deadline)
                              finite = allFinite (plugin.renderNote (4096, 512)) && finite;
                          running = false;
                          other.join();
                          if (! finite)
                              return Outcome ("samples that are not finite");
                          return rendersFiniteAndRecovers (plugin, 512);
                      } });

    // Process calls whose counts or arrays cannot be honest.
    const auto dishonest = [] (const char* name, std::function<void (Steinberg::Vst::ProcessData&)> spoil) {
        return HostCallCase { name, [spoil] (Plugin& plugin) {
                                 plugin.start();
                                 std::vector<float> left (512), right (512);
                                 float* channels[] = { left.data(), right.data() };
                                 Steinberg::Vst::AudioBusBuffers output {};
                                 output.numChannels = 2;
                                 output.channelBuffers32 = channels;
                                 Steinberg::Vst::ProcessData data {};
                                 data.symbolicSampleSize = Steinberg::Vst::kSample32;
                                 data.numSamples = 512;
                                 data.numOutputs = 1;
                                 data.outputs = &output;
                                 spoil (data);
                                 plugin.processor->process (data);
                                 return rendersFiniteAndRecovers (plugin, 512);
                             } };
    };
    cases.push_back (dishonest ("null outputs with one output bus", [] (auto& data) { data.outputs = nullptr; }));
    cases.push_back (dishonest ("a sample count of -1", [] (auto& data) { data.numSamples = -1; }));
    cases.push_back (dishonest ("a sample count of -2^31", [] (auto& data) { data.numSamples = std::numeric_limits<int32>::min(); }));
    cases.push_back (dishonest ("an output bus count of -1", [] (auto& data) { data.numOutputs = -1; }));
    cases.push_back (dishonest ("null inputs with one input bus", [] (auto& data) { data.numInputs = 1; }));

    return cases;
}
} // namespace

TEST (VST3Interface, HostCallsAreSurvived)
{
    ChildProcessStyle style;
    for (const auto& c : hostCallCases())
    {
        const auto run = [&c]
        {
            Plugin plugin;
            return plugin.ready ? c.run (plugin) : Outcome ("the plug-in did not load");
        };
        EXPECT_CASE_HOLDS_IN_CHILD (c.name, run);
    }
}

TEST (VST3Interface, BlocksLongerThanTheMaximumSoundAsBlocksOfTheMaximum)
{
    ChildProcessStyle style;
    const auto compare = []
    {
        Plugin plugin;
        Plugin reference;
        if (! plugin.ready || ! reference.ready)
            return Outcome ("the plug-in did not load");
        plugin.start (44100.0, 512);
        reference.start (44100.0, 512);

        // The same samples, laid out per block of 4096 (left, then right) from blocks of 512.
        constexpr int length = 43 * 4096;
        const auto longBlocks = plugin.renderNote (length, 4096);
        const auto shortBlocks = reference.renderNote (length, 512);
        std::vector<float> regrouped;
        for (size_t start = 0; start < shortBlocks.size() / 2; start += 4096)
            for (int channel = 0; channel < 2; ++channel)
                for (size_t i = start; i < start + 4096; ++i)
                    regrouped.push_back (shortBlocks[(i / 512) * 1024 + (size_t) channel * 512 + i % 512]);

        if (peakOf (shortBlocks) < 0.01f)
            return Outcome ("the note is silent");
        return longBlocks == regrouped ? Outcome() : Outcome ("blocks of 4096 sound different from blocks of 512");
    };
    EXPECT_CASE_HOLDS_IN_CHILD ("4096 after a maximum of 512", compare);
}

//==============================================================================
namespace
{
// The value's text written into a String128 with room behind it: whatever lands behind the 128
// characters was written past the host's buffer.
Outcome textStaysInsideString128 (Plugin& plugin)
{
    const auto count = plugin.controller->getParameterCount();
    if (count < 2080)
        return "only " + std::to_string (count) + " parameters";

    constexpr Steinberg::Vst::TChar untouched = 0x5a5a;
    for (int32 i = 0; i < count; ++i)
    {
        Steinberg::Vst::ParameterInfo info {};
        plugin.controller->getParameterInfo (i, info);

        for (const double value : { 1e300, -1e300, 1e20, 2.0, std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
        {
            std::vector<Steinberg::Vst::TChar> text (128 + 512, untouched);
            plugin.controller->getParamStringByValue (info.id, value, text.data());

            const auto lastWritten = std::find_if (text.rbegin(), text.rend(), [] (auto c) { return c != untouched; });
            const auto numWritten = (size_t) (text.rend() - lastWritten);
            if (numWritten > 128)
                return describe (("parameter " + std::to_string (info.id) + ", value").c_str(), value) + ": wrote "
                       + std::to_string ((numWritten - 128) * sizeof (Steinberg::Vst::TChar)) + " bytes past the String128";
            if (std::find (text.begin(), text.begin() + 128, 0) == text.begin() + 128)
                return describe (("parameter " + std::to_string (info.id) + ", value").c_str(), value) + ": no terminator inside the String128";
        }
    }
    return {};
}

struct ViewCase
{
    std::string name;
    std::function<void (Steinberg::IPlugView&, PlugFrame&, HostWindow&)> run;
};

std::vector<ViewCase> viewCases()
{
    using Steinberg::ViewRect;
    const auto attach = [] (Steinberg::IPlugView& view, HostWindow& window) { view.attached (window.handle(), Steinberg::kPlatformTypeX11EmbedWindowID); };
    const auto scaleTo = [] (Steinberg::IPlugView& view, float scale) {
        Steinberg::IPlugViewContentScaleSupport* scaling = nullptr;
        view.queryInterface (Steinberg::IPlugViewContentScaleSupport::iid, reinterpret_cast<void**> (&scaling));
        if (scaling != nullptr)
        {
            scaling->setContentScaleFactor (scale);
            scaling->release();
        }
    };

    return {
        { "onSize 100000 x 100000", [attach] (auto& view, auto&, auto& window) {
              attach (view, window);
              ViewRect size { 0, 0, 100000, 100000 };
              view.onSize (&size);
          } },
        { "onSize 40000 x 30000", [attach] (auto& view, auto&, auto& window) {
              attach (view, window);
              ViewRect size { 0, 0, 40000, 30000 };
              view.onSize (&size);
          } },
        { "checkSizeConstraint 100000 x 100000, then onSize with its answer", [attach] (auto& view, auto&, auto& window) {
              attach (view, window);
              ViewRect size { 0, 0, 100000, 100000 };
              view.checkSizeConstraint (&size);
              view.onSize (&size);
          } },
        { "a storm of 300 resizes", [attach] (auto& view, auto&, auto& window) {
              attach (view, window);
              juce::Random random (7);
              for (int i = 0; i < 300; ++i)
              {
                  ViewRect size { 0, 0, random.nextInt (60000) - 100, random.nextInt (60000) - 100 };
                  view.onSize (&size);
              }
          } },
        { "onSize before attached", [attach] (auto& view, auto&, auto& window) {
              ViewRect size { 0, 0, 100000, 100000 };
              view.onSize (&size);
              attach (view, window);
          } },
        { "content scale 30, which the host follows", [attach, scaleTo] (auto& view, auto&, auto& window) {
              attach (view, window);
              scaleTo (view, 30.0f);
          } },
        { "content scale 1000, which the host follows", [attach, scaleTo] (auto& view, auto&, auto& window) {
              scaleTo (view, 1000.0f);
              attach (view, window);
          } },
        { "content scale not a number", [attach, scaleTo] (auto& view, auto&, auto& window) {
              attach (view, window);
              scaleTo (view, std::numeric_limits<float>::quiet_NaN());
          } },
    };
}

// The window at the largest size and scale the view allows (measured: 55 MB at a scale of 4) with
// room to spare; the unheld sizes took 500 MB and more before they crashed. The sanitizer adds
// its shadow memory and keeps freed blocks in quarantine (256 MB by default).
long viewMemoryBoundKb() { return (underAddressSanitizer() ? 768 : 256) * 1024; }

Outcome viewCaseHolds (const ViewCase& c)
{
    Plugin plugin;
    if (! plugin.ready)
        return "the plug-in did not load";

    auto* view = plugin.controller->createView (Steinberg::Vst::ViewType::kEditor);
    if (view == nullptr)
        return "no view";

    PlugFrame frame;
    view->setFrame (&frame);
    HostWindow window;
    if (window.handle() == nullptr)
        return "no host window";

    resetPeakResident();
    const auto before = residentKb();
    c.run (*view, frame, window);

    // The plug-in lays out and paints the window meanwhile, in the host's run loop.
    frame.runFor (1500);
    const auto grewKb = peakResidentKb() - before;

    Steinberg::ViewRect size {};
    view->getSize (&size);
    view->removed();
    view->setFrame (nullptr);
    view->release();

    if (grewKb > viewMemoryBoundKb())
        return "the window took " + std::to_string (grewKb / 1024) + " MB";
    if (size.getWidth() > 4 * 1960 || size.getHeight() > 4 * 1360)
        return "the view is " + std::to_string (size.getWidth()) + " x " + std::to_string (size.getHeight());
    return {};
}
} // namespace

TEST (VST3Interface, ValueTextsStayInsideTheHostsString128)
{
    ChildProcessStyle style;
    const auto texts = []
    {
        Plugin plugin;
        return plugin.ready ? textStaysInsideString128 (plugin) : Outcome ("the plug-in did not load");
    };
    EXPECT_CASE_HOLDS_IN_CHILD ("every parameter's text for values far outside 0..1", texts);
}

TEST (VST3Interface, ViewSizesAndScalesAreHeldToWhatTheEditorAllows)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the plug-in's view needs an X display";

    ChildProcessStyle style;
    for (const auto& c : viewCases())
        EXPECT_CASE_HOLDS_IN_CHILD (c.name, [&c] { return viewCaseHolds (c); });
}

#endif
