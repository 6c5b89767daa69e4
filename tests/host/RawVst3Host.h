#pragma once

// A host that calls the built plug-in's VST3 interfaces itself, as a careless or hostile host
// would: IComponent, IAudioProcessor, IEditController and IPlugView with whatever values a case
// chooses, and small host-side objects (streams, parameter changes, events, a frame) that do only
// what the interfaces ask. Linux only: the plug-in's library is opened with dlopen.

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <juce_core/juce_core.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <tuple>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern juce::String pluginPathFromCommandLine;

namespace rawvst3
{
using namespace Steinberg;

// Host objects live on the stack of the test that made them: reference counts are not kept.
template <typename Interface>
struct HostObject : Interface
{
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// A state stream over bytes; with endless set, every read delivers what was asked for, for ever,
// and the stream tells no size.
struct Stream : IBStream, ISizeableStream
{
    explicit Stream (juce::MemoryBlock bytes = {}) : data (std::move (bytes)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *obj = static_cast<IBStream*> (this);
        else if (! endless && FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
            *obj = static_cast<ISizeableStream*> (this);
        else
            *obj = nullptr;

        return *obj != nullptr ? kResultOk : kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        int32 count = 0;

        if (endless)
        {
            // Ends after all after a while, so that a reader that never stops fails the test
            // instead of taking the machine's memory.
            count = bytesDelivered < endlessGivesUpAfter ? std::max (0, numBytes) : 0;
            std::memset (buffer, 'x', (size_t) count);
            bytesDelivered += count;
        }
        else
        {
            count = (int32) std::clamp<int64> ((int64) data.getSize() - position, 0, std::max (0, numBytes));
            std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) count);
            position += count;
        }

        if (numBytesRead != nullptr)
            *numBytesRead = count;

        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto count = std::max (0, numBytes);
        if ((size_t) (position + count) > data.getSize())
            data.setSize ((size_t) (position + count), true);
        std::memcpy (static_cast<char*> (data.getData()) + position, buffer, (size_t) count);
        position += count;
        if (numBytesWritten != nullptr)
            *numBytesWritten = count;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) data.getSize();
        position = std::clamp<int64> (base + pos, 0, (int64) data.getSize());
        if (result != nullptr)
            *result = position;
        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = (int64) data.getSize();
        return kResultOk;
    }

    tresult PLUGIN_API setStreamSize (int64 size) override
    {
        data.setSize ((size_t) size, true);
        return kResultOk;
    }

    juce::MemoryBlock data;
    int64 position = 0;
    bool endless = false;
    int64 bytesDelivered = 0;
    static constexpr int64 endlessGivesUpAfter = 256 << 20;
};

// Parameter changes for process: points the host sends, or a place for the points the plug-in
// reports back.
struct ParameterChanges : HostObject<Vst::IParameterChanges>
{
    struct Queue : HostObject<Vst::IParamValueQueue>
    {
        Vst::ParamID id = 0;
        std::vector<std::pair<int32, Vst::ParamValue>> points;

        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

        tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
        {
            if (index < 0 || index >= (int32) points.size())
                return kResultFalse;
            std::tie (sampleOffset, value) = points[(size_t) index];
            return kResultTrue;
        }

        tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
        {
            index = (int32) points.size();
            points.emplace_back (sampleOffset, value);
            return kResultTrue;
        }
    };

    void add (Vst::ParamID id, Vst::ParamValue value)
    {
        int32 index = 0, point = 0;
        addParameterData (id, index)->addPoint (0, value, point);
    }

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        index = (int32) queues.size();
        queues.emplace_back();
        queues.back().id = id;
        return &queues.back();
    }

    std::deque<Queue> queues;
};

struct Events : HostObject<Vst::IEventList>
{
    void noteOn (int16 pitch, int32 offset)
    {
        Vst::Event e {};
        e.type = Vst::Event::kNoteOnEvent;
        e.sampleOffset = offset;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = 0.9f;
        e.noteOn.noteId = -1;
        events.push_back (e);
    }

    void noteOff (int16 pitch, int32 offset)
    {
        Vst::Event e {};
        e.type = Vst::Event::kNoteOffEvent;
        e.sampleOffset = offset;
        e.noteOff.pitch = pitch;
        e.noteOff.noteId = -1;
        events.push_back (e);
    }

    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= (int32) events.size())
            return kResultFalse;
        e = events[(size_t) index];
        return kResultOk;
    }

    tresult PLUGIN_API addEvent (Vst::Event&) override { return kResultFalse; }

    std::vector<Vst::Event> events;
};

// Records what the plug-in's controller tells the host about its parameters.
struct ComponentHandler : HostObject<Vst::IComponentHandler>
{
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        const juce::ScopedLock lock (mutex);
        restarts.push_back ({ flags, std::this_thread::get_id() });
        return kResultOk;
    }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        const juce::ScopedLock lock (mutex);
        edits.push_back ({ id, value });
        return kResultOk;
    }

    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> editsSoFar()
    {
        const juce::ScopedLock lock (mutex);
        return edits;
    }

    // How many restarts asked the host to read the parameter values back on the given thread.
    int valueRestartsOn (std::thread::id thread)
    {
        const juce::ScopedLock lock (mutex);
        return (int) std::count_if (restarts.begin(), restarts.end(), [thread] (auto& r)
                                    { return (r.first & Vst::kParamValuesChanged) != 0 && r.second == thread; });
    }

    juce::CriticalSection mutex;
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> edits;
    std::vector<std::pair<int32, std::thread::id>> restarts;
};

// A host window frame that follows every size the view asks for, as a host does, with the host's
// run loop: the plug-in's editor then does its work on the thread that calls runFor, the host's
// user-interface thread, as a Linux host has it.
struct PlugFrame : IPlugFrame, Linux::IRunLoop
{
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
            *obj = nullptr;

        return *obj != nullptr ? kResultOk : kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        ++resizes;
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (auto& h) { return h.first == handler; }), handlers.end());
        return kResultOk;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
    {
        timers.push_back (handler);
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
        return kResultOk;
    }

    // Serves the plug-in's file descriptors and timers for the given time.
    void runFor (int milliseconds)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds; juce::Time::getMillisecondCounter() < end;)
        {
            std::vector<pollfd> fds;
            for (auto& [handler, fd] : handlers)
                fds.push_back ({ fd, POLLIN, 0 });

            poll (fds.data(), (nfds_t) fds.size(), 10);

            for (size_t i = 0; i < fds.size() && i < handlers.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                    handlers[i].first->onFDIsSet (fds[i].fd);

            for (auto* timer : std::vector<Linux::ITimerHandler*> (timers))
                timer->onTimer();
        }
    }

    int resizes = 0;
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<Linux::ITimerHandler*> timers;
};

// The built plug-in's library, its component (with processor) and controller, connected.
class Plugin
{
public:
    Plugin()
    {
        const auto bundle = juce::File (pluginPathFromCommandLine);
        const auto binary = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
        library = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;

        if (auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry")))
            entry (library);

        auto* getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (library, "GetPluginFactory"));
        factory = getFactory != nullptr ? getFactory() : nullptr;
        if (factory == nullptr)
            return;

        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        }
        if (component == nullptr || component->initialize (nullptr) != kResultOk)
            return;

        component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));

        TUID controllerId;
        if (component->getControllerClassId (controllerId) == kResultOk)
            factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller));
        if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
            return;

        controller->setComponentHandler (&handler);

        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->activateBus (Vst::kEvent, Vst::kInput, 0, true);
        ready = processor != nullptr;
    }

    bool ready = false;

    // setupProcessing with the given rate and maximum, then activation and processing on.
    void start (double sampleRate = 44100.0, int32 maxBlock = 512)
    {
        setup (sampleRate, maxBlock);
        component->setActive (true);
        processor->setProcessing (true);
    }

    tresult setup (double sampleRate, int32 maxBlock)
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
        return processor->setupProcessing (setup);
    }

    // One block into a stereo buffer of the given length; returns the process call's result.
    tresult process (std::vector<float>& left, std::vector<float>& right, Vst::IEventList* events = nullptr,
                     Vst::IParameterChanges* changes = nullptr, Vst::IParameterChanges* reported = nullptr)
    {
        float* channels[] = { left.data(), right.data() };
        Vst::AudioBusBuffers output {};
        output.numChannels = 2;
        output.channelBuffers32 = channels;

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = (int32) left.size();
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputEvents = events;
        data.inputParameterChanges = changes;
        data.outputParameterChanges = reported;
        return processor->process (data);
    }

    // Renders numSamples in blocks of blockSize, a note on at the start and off after half;
    // returns both channels, one after the other per block.
    std::vector<float> renderNote (int numSamples, int blockSize, int16 pitch = 48)
    {
        std::vector<float> out, left ((size_t) blockSize), right ((size_t) blockSize);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            Events events;
            if (start == 0)
                events.noteOn (pitch, 10);
            if (start <= numSamples / 2 && numSamples / 2 < start + blockSize)
                events.noteOff (pitch, numSamples / 2 - start);

            process (left, right, &events);
            out.insert (out.end(), left.begin(), left.end());
            out.insert (out.end(), right.begin(), right.end());
        }

        return out;
    }

    juce::MemoryBlock state()
    {
        Stream stream;
        component->getState (&stream);
        return stream.data;
    }

    tresult restore (const juce::MemoryBlock& block)
    {
        Stream stream (block);
        return component->setState (&stream);
    }

    // The IDs of the plug-in's own parameters (those with a title that are not MIDI controllers).
    Vst::ParamID parameterId (const juce::String& title)
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            if (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == title)
                return info.id;
        }
        return 0xffffffff;
    }

    // The parameter through which the host sends a MIDI controller of channel 1.
    Vst::ParamID midiControllerId (Vst::CtrlNumber controller)
    {
        Vst::IMidiMapping* mapping = nullptr;
        Vst::ParamID id = 0xffffffff;
        if (this->controller->queryInterface (Vst::IMidiMapping::iid, reinterpret_cast<void**> (&mapping)) == kResultOk)
        {
            mapping->getMidiControllerAssignment (0, 0, controller, id);
            mapping->release();
        }
        return id;
    }

    ~Plugin()
    {
        // The controller may still be called on the plug-in's own message thread: it must not
        // reach this host's handler once that is gone.
        if (controller != nullptr)
            controller->setComponentHandler (nullptr);

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();

        if (processor != nullptr)
        {
            processor->setProcessing (false);
            processor->release();
        }
        if (component != nullptr)
        {
            component->setActive (false);
            component->terminate();
            component->release();
        }
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        // The library stays loaded: the framework's message thread inside it outlives the instance.
    }

    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    ComponentHandler handler;

    JUCE_DECLARE_NON_COPYABLE (Plugin)
};

// A figure from /proc/self/status in kB: "VmRSS" what the process holds now, "VmHWM" the most it
// has held at once since resetPeakResident.
inline long statusKb (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stol (line.substr (field.size() + 1));
    return -1;
}

inline long residentKb() { return statusKb ("VmRSS"); }
inline long peakResidentKb() { return statusKb ("VmHWM"); }
inline void resetPeakResident() { std::ofstream ("/proc/self/clear_refs") << "5"; }
} // namespace rawvst3
