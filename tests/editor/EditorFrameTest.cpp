/*
 * Checks the editor's frame: its size limits and fixed ratio, and the canvas that holds every
 * control in 980 by 680 design units and is scaled by the editor's width. It also checks the
 * bounds, order, look and feel and behaviour of the canvas's children. expectedChildren is the one
 * table of design rectangles that the order, overlap and scaling tests all read, so a control
 * added or moved in the editor must be added or moved there too, in the order the editor adds it.
 * Each test builds its own EditorFixture, and some also put the editor on the desktop with
 * OnDesktop.
 */
#include "EditorFrameTestAccess.h"

#include <gtest/gtest.h>

#include <vector>

using Access = PuffotronEditorTestAccess;
using namespace editortest;

namespace
{
// One row of the table: a name for failure messages, the child to find on the canvas, and its
// rectangle in design units.
struct Placed
{
    juce::String name;
    juce::Component* component;
    juce::Rectangle<int> designBounds;
};

// Every child of the canvas with the bounds it must have, in the order they are added.
std::vector<Placed> expectedChildren (PuffotronEditor& editor)
{
    // Order matters: the canvas test compares entry i with the canvas's child i, so entries pushed
    // out of order fail even with correct bounds.
    std::vector<Placed> children;
    children.push_back ({ "bench", &Access::bench (editor), { 16, 110, 948, 226 } });
    children.push_back ({ "websiteLink", &Access::websiteLink (editor), { 18, 8, 330, 92 } });
    children.push_back ({ "typeLabel", &Access::typeLabel (editor), { 512, 42, 60, 28 } });

    // The buttons sit 96 units apart from x 578, so button 3 spans 866 to 962, two units inside
    // the bench's right edge at 964.
    for (int i = 0; i < 4; ++i)
        children.push_back ({ "typeButton " + juce::String (i), &Access::typeButton (editor, i), { 578 + 96 * i, 42, 96, 28 } });

    // Each knob adds two children, slider then label, on a 94-unit pitch. The label is 16 units
    // wider, starts 8 units further left and ends at y 362, exactly where the slider begins.
    for (int i = 0; i < 10; ++i)
    {
        auto& knob = Access::knob (editor, i);
        children.push_back ({ "knob slider " + juce::String (i), &knob.slider, { 24 + 94 * i, 362, 78, 106 } });
        children.push_back ({ "knob label " + juce::String (i), &knob.label, { 16 + 94 * i, 344, 94, 18 } });
    }

    children.push_back ({ "playLabel", &Access::playLabel (editor), { 512, 10, 60, 28 } });
    children.push_back ({ "modeInfo", &Access::modeInfo (editor), { 402, 78, 560, 20 } });

    // Each mode button is twice a type button's width, so the pair covers the same 578 to 962 as
    // the four type buttons, one row higher.
    for (int k = 0; k < 2; ++k)
        children.push_back ({ "modeButton " + juce::String (k), &Access::modeButton (editor, k), { 578 + 192 * k, 10, 192, 28 } });

    // Same x and width as the bench; the keyboard test below divides these 948 units among its
    // white keys.
    children.push_back ({ "keyboard", &Access::keyboard (editor), { 16, 480, 948, 186 } });
    return children;
}
} // namespace

TEST (EditorFrame, OpensAtDesignSizeWithScaleLimitsAndFixedRatio)
{
    EditorFixture f;
    auto& editor = *f.editor;

    // The editor opens at design size, and its limits below are 0.75 and 2 times that size.
    EXPECT_EQ (editor.getWidth(), 980);
    EXPECT_EQ (editor.getHeight(), 680);
    EXPECT_TRUE (editor.isResizable());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 735);
    EXPECT_EQ (constrainer->getMinimumHeight(), 510);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1960);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1360);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 980.0 / 680.0);

    // The editor's own children: the canvas, and the corner resizer above it.
    ASSERT_EQ (editor.getNumChildComponents(), 2);
    // Index 0 puts the canvas behind the resizer, which is added after it.
    EXPECT_EQ (editor.getChildComponent (0), &Access::content (editor));
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (editor.getChildComponent (1)), nullptr);
}

TEST (EditorFrame, CanvasChildrenComeInTheirOrderAndNeverOverlap)
{
    EditorFixture f;
    auto& content = Access::content (*f.editor);
    const auto expected = expectedChildren (*f.editor);

    // ASSERT rather than EXPECT: with a different count, every later index comparison would fail
    // as well.
    ASSERT_EQ (content.getNumChildComponents(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (content.getChildComponent ((int) i), expected[i].component) << expected[i].name;
        EXPECT_TRUE (expected[i].component->isVisible()) << expected[i].name;
    }

    // Overlap is checked on the design table; the scaling test ties the table to the live bounds.
    // JUCE counts only a shared area as intersecting, so a label ending at y 362 may touch its
    // slider starting at 362.
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t j = i + 1; j < expected.size(); ++j)
            EXPECT_FALSE (expected[i].designBounds.intersects (expected[j].designBounds))
                << expected[i].name << " overlaps " << expected[j].name;
}

TEST (EditorFrame, ScalesTheCanvasByTheWidthAndKeepsDesignBounds)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto& content = Access::content (editor);

    struct Case
    {
        int width, height;
        float scale;
    };

    // The last case is off the ratio, as a host may force it: the width alone decides.
    const Case cases[] = { { 735, 510, 0.75f }, { 980, 680, 1.0f }, { 1960, 1360, 2.0f }, { 1470, 500, 1.5f } };

    for (const auto& c : cases)
    {
        editor.setSize (c.width, c.height);
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));

        // The canvas keeps its design bounds at every size; only its transform changes.
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 980, 680));
        EXPECT_TRUE (content.getTransform() == juce::AffineTransform::scale (c.scale));

        for (const auto& child : expectedChildren (editor))
        {
            EXPECT_EQ (child.component->getBounds(), child.designBounds) << child.name;

            // On screen the child covers its design rectangle times the scale.
            const auto onEditor = editor.getLocalArea (child.component, child.component->getLocalBounds().toFloat());
            // At 735 wide, type button 0 at 578, 42, 96, 28 must land at 433.5, 31.5, 72, 21 on
            // the editor.
            const auto wanted = child.designBounds.toFloat() * c.scale;
            EXPECT_NEAR (onEditor.getX(), wanted.getX(), 1.0e-3) << child.name;
            EXPECT_NEAR (onEditor.getY(), wanted.getY(), 1.0e-3) << child.name;
            EXPECT_NEAR (onEditor.getWidth(), wanted.getWidth(), 1.0e-3) << child.name;
            EXPECT_NEAR (onEditor.getHeight(), wanted.getHeight(), 1.0e-3) << child.name;
        }
    }
}

TEST (EditorFrame, KeyboardSpansC1ToC7WithoutScrollButtons)
{
    EditorFixture f;
    OnDesktop window (*f.editor);
    auto& keyboard = Access::keyboard (*f.editor);

    // 24 to 96 is C1 to C7 when middle C (note 60) is named in octave 4.
    EXPECT_EQ (keyboard.getRangeStart(), 24);
    EXPECT_EQ (keyboard.getRangeEnd(), 96);
    EXPECT_EQ (keyboard.getOctaveForMiddleC(), 4);
    EXPECT_EQ (keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);
    EXPECT_EQ (keyboard.getMidiChannel(), 1);
    // C1 to C7 inclusive has 6 × 7 + 1 = 43 white keys, so each is 948 / 43 units wide; the
    // comparison is exact.
    EXPECT_EQ (keyboard.getKeyWidth(), 948.0f / 43.0f);

    for (auto* child : keyboard.getChildren())
        EXPECT_FALSE (child->isVisible()) << "a scroll button shows";

    for (const float scale : { 0.75f, 1.0f, 2.0f })
    {
        // Sizes keep the design ratio. The keyboard's own coordinates do not change with the
        // scale, because the canvas transform does the scaling.
        f.editor->setSize (juce::roundToInt (980 * scale), juce::roundToInt (680 * scale));
        SCOPED_TRACE (scale);

        // The 43 white keys fill the 948 units exactly, from C1 at the left to C7 at the right.
        EXPECT_EQ (keyboard.getLowestVisibleKey(), 24);
        EXPECT_FLOAT_EQ (keyboard.getRectangleForKey (24).getX(), 0.0f);
        EXPECT_NEAR (keyboard.getRectangleForKey (96).getRight(), 948.0f, 1.0e-3f);
        EXPECT_NEAR (keyboard.getTotalKeyboardWidth(), 948.0f, 1.0e-3f);
        // y 180 is near the bottom of the 186-unit keyboard, below the black keys, so the x
        // positions alone decide the white key hit.
        EXPECT_EQ (keyboard.getNoteAndVelocityAtPosition ({ 2.0f, 180.0f }).note, 24);
        EXPECT_EQ (keyboard.getNoteAndVelocityAtPosition ({ 946.0f, 180.0f }).note, 96);
    }
}

TEST (EditorFrame, KeyboardColoursAndNoteNames)
{
    EditorFixture f;
    auto& keyboard = Access::keyboard (*f.editor);

    const std::pair<int, juce::uint32> colours[] = {
        { juce::MidiKeyboardComponent::whiteNoteColourId, 0xfff4f8ff },
        { juce::MidiKeyboardComponent::blackNoteColourId, 0xff030a18 },
        { juce::MidiKeyboardComponent::keySeparatorLineColourId, 0x8c2f5f9e },
        { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, 0x592aa7ff },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, 0xffff7a2a },
        { juce::MidiKeyboardComponent::textLabelColourId, 0xff12386e },
        { juce::MidiKeyboardComponent::shadowColourId, 0x59000000 },
        { juce::KeyboardComponentBase::upDownButtonBackgroundColourId, 0xff0a2147 },
    };

    for (const auto& [id, argb] : colours)
    {
        // isColourSpecified is true only for a colour set on the keyboard itself, so colours that
        // come only from a look and feel fail here.
        EXPECT_TRUE (keyboard.isColourSpecified (id)) << std::hex << id;
        EXPECT_EQ (keyboard.findColour (id).getARGB(), argb) << std::hex << id;
    }

    // The C keys are labelled with middle C in octave 4.
    EXPECT_EQ (juce::MidiMessage::getMidiNoteName (60, true, true, keyboard.getOctaveForMiddleC()), "C4");
    EXPECT_EQ (juce::MidiMessage::getMidiNoteName (24, true, true, keyboard.getOctaveForMiddleC()), "C1");
}

TEST (EditorFrame, KeyboardPlaysIntoTheProcessorsKeyboardState)
{
    EditorFixture f;
    OnDesktop window (*f.editor);
    juce::Component& keyboard = Access::keyboard (*f.editor);
    auto& state = f.processor.keyboardState;

    // A click on the white key of note 48 holds that note until the button is released.
    const auto keyArea = Access::keyboard (*f.editor).getRectangleForKey (48);
    // 5 units above the key's bottom, below where black keys reach, so the click lands on the
    // white key of note 48.
    const juce::Point<float> onKey (keyArea.getCentreX(), keyArea.getBottom() - 5.0f);
    keyboard.mouseDown (mouseEvent (keyboard, onKey, onKey));
    EXPECT_TRUE (state.isNoteOn (1, 48));
    keyboard.mouseUp (mouseEvent (keyboard, onKey, onKey, 1, juce::ModifierKeys()));
    EXPECT_FALSE (state.isNoteOn (1, 48));

    // A note arriving by MIDI shows as a held key, in the key-down colour.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    // The note enters the state directly, as MIDI from the host does, without passing through the
    // keyboard component.
    state.processNextMidiBuffer (midi, 0, 16, false);

    juce::Image image (juce::Image::ARGB, keyboard.getWidth(), keyboard.getHeight(), true);
    {
        juce::Graphics g (image);
        keyboard.paintEntireComponent (g, true);
    }

    const auto pixelOnKey = [&] (int note)
    {
        const auto key = Access::keyboard (*f.editor).getRectangleForKey (note);
        // Samples 10 units above each key's bottom, on white-key area that no black key covers.
        return image.getPixelAt ((int) key.getCentreX(), (int) key.getBottom() - 10).getARGB();
    };
    // The held note shows the key-down overlay colour, which is opaque, so the pixel equals it
    // exactly; the unheld D keeps the white note colour.
    EXPECT_EQ (pixelOnKey (60), 0xffff7a2a);
    EXPECT_EQ (pixelOnKey (62), 0xfff4f8ff);
}

TEST (EditorFrame, WebsiteLinkCoversTheHeaderInvisibly)
{
    EditorFixture f;
    OnDesktop window (*f.editor);
    auto& link = Access::websiteLink (*f.editor);

    // The URL carries the scheme, while the tooltip and the accessibility help give the bare
    // address.
    EXPECT_EQ (link.getURL().toString (false), juce::String ("https://") + PUFFOTRON_WEBSITE);
    EXPECT_EQ (link.getTooltip(), juce::String (PUFFOTRON_WEBSITE));
    EXPECT_FALSE (link.getTooltip().contains ("://"));
    EXPECT_EQ (link.getTitle(), "Marovi Soft Website");
    EXPECT_TRUE (link.getButtonText().isEmpty());
    EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (18, 8, 330, 92));

    ASSERT_NE (link.getAccessibilityHandler(), nullptr);
    EXPECT_EQ (link.getAccessibilityHandler()->getHelp(), juce::String (PUFFOTRON_WEBSITE));

    // Points in the header hit the link; points just outside it do not.
    auto& editor = *f.editor;
    // At 980 wide the scale is 1, so the link covers x 18 to 347 and y 8 to 99. The first two
    // points are inside it; the other two lie just past its right edge and just below it.
    EXPECT_EQ (editor.getComponentAt (20, 10), &link);
    EXPECT_EQ (editor.getComponentAt (346, 98), &link);
    EXPECT_NE (editor.getComponentAt (349, 50), &link);
    EXPECT_NE (editor.getComponentAt (100, 101), &link);

    // An empty button paints nothing: the header below it shows through unchanged.
    juce::Image image (juce::Image::ARGB, 330, 92, true);
    {
        juce::Graphics g (image);
        link.paintEntireComponent (g, true);
    }

    // Every 7th pixel in both directions must stay fully transparent on the cleared image.
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (EditorFrame, EveryComponentUsesTheLookAndFeelAndNoTooltipWindowExists)
{
    EditorFixture f;
    auto* lnf = &Access::lookAndFeel (*f.editor);

    // A std::function, because the lambda calls itself for each child, walking the whole component
    // tree.
    std::function<void (juce::Component&)> check = [&] (juce::Component& component)
    {
        EXPECT_EQ (&component.getLookAndFeel(), lnf) << component.getName();
        EXPECT_EQ (dynamic_cast<juce::TooltipWindow*> (&component), nullptr);

        for (auto* child : component.getChildren())
            check (*child);
    };

    check (*f.editor);

    // A tooltip window can be a top-level desktop component outside the editor's tree, so the
    // desktop's components are searched too.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        EXPECT_EQ (dynamic_cast<juce::TooltipWindow*> (juce::Desktop::getInstance().getComponent (i)), nullptr);
}
