#pragma once

#include "PuffotronEditor.h"
#include "PuffotronProcessor.h"
#include "TestUtilities.h"

#include <juce_events/juce_events.h>

#include <memory>

// Reaches the editor's members for the component tests.
struct PuffotronEditorTestAccess
{
    static juce::Component& content (PuffotronEditor& e) { return e.content; }
    static juce::HyperlinkButton& websiteLink (PuffotronEditor& e) { return e.websiteLink; }
    static juce::Component& bench (PuffotronEditor& e) { return e.bench; }
    static juce::MidiKeyboardComponent& keyboard (PuffotronEditor& e) { return e.keyboard; }
    static juce::Label& playLabel (PuffotronEditor& e) { return e.playLabel; }
    static juce::Label& typeLabel (PuffotronEditor& e) { return e.typeLabel; }
    static juce::Label& modeInfo (PuffotronEditor& e) { return e.modeInfo; }
    static juce::TextButton& modeButton (PuffotronEditor& e, int k) { return e.modeButtons[(size_t) k]; }
    static juce::TextButton& typeButton (PuffotronEditor& e, int i) { return e.typeButtons[(size_t) i]; }
    static Knob& knob (PuffotronEditor& e, int i) { return e.knobs[(size_t) i]; }
    static MaroviLookAndFeel& lookAndFeel (PuffotronEditor& e) { return e.lnf; }

    // Off: every paint draws the still parts directly instead of copying them from the picture.
    static void useStillPicture (PuffotronEditor& e, bool shouldUse) { e.usesStillPicture = shouldUse; }
    static const juce::Image& stillPicture (PuffotronEditor& e) { return e.stillPicture; }

    static void setupKnob (PuffotronEditor& e, Knob& knob, const juce::String& id, const juce::String& label,
                           const juce::String& tooltip)
    {
        e.setupKnob (knob, id, label, tooltip);
    }
};

namespace editortest
{
using testutil::pumpMessages;

// A mouse event on a component, in its own coordinates, as the main mouse would deliver it.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::Point<float> downPosition, int clicks = 1,
                                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, now, downPosition, now, clicks,
                             position != downPosition);
}

// Puts a component on the desktop for as long as it lives: hit tests on the keyboard and the
// accessibility handlers need a window.
struct OnDesktop
{
    explicit OnDesktop (juce::Component& c) : component (c)
    {
        component.setVisible (true);
        component.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    }

    ~OnDesktop() { component.removeFromDesktop(); }

    juce::Component& component;
};

// Opens and closes the editor the way a host does: the processor hears of the editor's end first.
inline std::unique_ptr<PuffotronEditor> openEditor (PuffotronProcessor& processor)
{
    return std::unique_ptr<PuffotronEditor> (dynamic_cast<PuffotronEditor*> (processor.createEditorIfNeeded()));
}

inline void closeEditor (PuffotronProcessor& processor, std::unique_ptr<PuffotronEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// A processor with an editor made the way a host makes it.
struct EditorFixture
{
    EditorFixture() : editor (openEditor (processor)) {}
    ~EditorFixture() { closeEditor (processor, editor); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

    PuffotronProcessor processor;
    std::unique_ptr<PuffotronEditor> editor;
};
} // namespace editortest
