/*
 * Checks the editor's ten knobs against a table of parameter ids, captions, tooltips and default
 * value texts. Row i of the table is paired with knob i, so the table's order is the knobs' order
 * from left to right. Each test builds an EditorFixture and reaches the knobs through the test
 * access struct. It then drives one side as a user would (setting values, synthetic mouse events
 * on a desktop window, typed text) or as a host would (parameter changes, also from another
 * thread), and reads the other side back.
 */
#include "EditorFrameTestAccess.h"

#include <gtest/gtest.h>

#include <thread>

using Access = PuffotronEditorTestAccess;
using namespace editortest;

namespace
{
// One knob's expectations; defaultText is what the value box shows while the parameter sits at its
// default value.
struct KnobRow
{
    const char* id;
    const char* label;
    const char* tooltip;
    const char* defaultText;
};

// Row i describes knob i, so the rows must follow the editor's knobs from left to right;
// forEachKnob walks exactly these ten rows.
const KnobRow knobRows[] = {
    { ParamIDs::pressure, "Druck", "Wie kr\xc3\xa4" "ftig gepresst wird: Anblasen, Lautst\xc3\xa4rke und Helligkeit", "60 %" },
    { ParamIDs::length, "L\xc3\xa4nge", "Wie lange die Luft reicht. Ganz rechts: endlos, solange die Taste gehalten wird", "3.0 s" },
    { ParamIDs::flutter, "Flattern", "Knattern und Unregelm\xc3\xa4\xc3\x9figkeit des Schlie\xc3\x9fmuskels", "40 %" },
    { ParamIDs::wetness, "Feuchte", "Blasen und Spritzer", "20 %" },
    { ParamIDs::tension, "Spannung", "Locker und weich bis straff und quietschig", "50 %" },
    { ParamIDs::cheeks, "Backen", "Resonanzraum: von knackig bis \xc3\xbcppig", "Normal" },
    { ParamIDs::sag, "Absacker", "Wie tief der Ton zum Schluss abf\xc3\xa4llt", "40 %" },
    { ParamIDs::release, "Ausklang", "L\xc3\xa4nge des Ausklangs beim Loslassen", "150 ms" },
    { ParamIDs::cabin, "Kabine", "Hall einer gefliesten Toilettenkabine", "15 %" },
    { ParamIDs::gain, "Lautst\xc3\xa4rke", "Ausgangspegel", "0.0 dB" },
};

// The slider's value box: the one label among its children.
juce::Label* valueBox (juce::Slider& slider)
{
    // Yields the first child that is a Label, or null when no child is one.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

// getValue is normalised to 0..1, and the parameter's range maps it back to its own units, the
// same units the slider works in, so the result compares directly with slider values.
float plainValue (juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

// Runs check on each knob from left to right with its row of the table and its parameter; a
// failure names the parameter.
template <typename Check>
void forEachKnob (EditorFixture& f, Check&& check)
{
    // Ten is the number of rows in knobRows.
    for (int i = 0; i < 10; ++i)
    {
        const auto& row = knobRows[i];
        SCOPED_TRACE (row.id);
        // One fixture serves every iteration, so whatever an earlier knob's check changed is still
        // in place when the next knob runs.
        check (i, row, Access::knob (*f.editor, i), f.parameter (row.id));
    }
}
} // namespace

TEST (Knobs, NamesTooltipsAndSettingsLeftToRight)
{
    EditorFixture f;

    forEachKnob (f, [] (int, const KnobRow& row, Knob& knob, juce::RangedAudioParameter&)
    {
        EXPECT_EQ (knob.label.getText(), utf8 (row.label));
        EXPECT_EQ (knob.label.getJustificationType(), juce::Justification::centred);
        // The caption sets no text colour of its own, so the colour it shows comes from the look
        // and feel's Label::textColourId.
        EXPECT_FALSE (knob.label.isColourSpecified (juce::Label::textColourId));
        EXPECT_EQ (knob.label.findColour (juce::Label::textColourId).getARGB(), 0xff8fd0ff);
        EXPECT_EQ (knob.slider.getTooltip(), utf8 (row.tooltip));

        EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob.slider.isTextBoxEditable());

        const auto rotary = knob.slider.getRotaryParameters();
        // Radians clockwise from twelve o'clock: 1.25 pi is the lower left and 2.75 pi the lower
        // right, a 270-degree sweep that leaves the bottom open.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.25f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.75f);
        EXPECT_TRUE (rotary.stopAtEnd);

        // The attachment is what keeps slider and parameter following each other; every later test
        // relies on it.
        ASSERT_NE (knob.attachment, nullptr);
    });
}

TEST (Knobs, ValueBoxesShowTheParameterTexts)
{
    EditorFixture f;

    forEachKnob (f, [] (int, const KnobRow& row, Knob& knob, juce::RangedAudioParameter& parameter)
    {
        auto& slider = knob.slider;
        auto* box = valueBox (slider);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getText(), row.defaultText);
        // The box the look and feel lays out across the bottom of a 78 x 106 slider: 106 - 20
        // leaves 86 for the dial above it.
        EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (0, 86, 78, 20));
        EXPECT_TRUE (box->isEditable());

        // The slider takes the parameter's range and its current value.
        EXPECT_FLOAT_EQ ((float) slider.getMinimum(), parameter.getNormalisableRange().start);
        EXPECT_FLOAT_EQ ((float) slider.getMaximum(), parameter.getNormalisableRange().end);
        EXPECT_FLOAT_EQ ((float) slider.getValue(), plainValue (parameter));
    });

    // Odd values read as the parameter reads them.
    auto& editorRef = *f.editor;
    // setValueNotifyingHost takes a normalised value, so 1.0 puts each parameter at the top of its
    // range; indices 1, 5 and 7 are the length, cheeks and release rows of the table.
    f.parameter (ParamIDs::length).setValueNotifyingHost (1.0f);
    EXPECT_EQ (valueBox (Access::knob (editorRef, 1).slider)->getText(), "endlos");
    f.parameter (ParamIDs::cheeks).setValueNotifyingHost (1.0f);
    EXPECT_EQ (valueBox (Access::knob (editorRef, 5).slider)->getText(), utf8 ("\xc3\x9cppig"));
    f.parameter (ParamIDs::release).setValueNotifyingHost (1.0f);
    EXPECT_EQ (valueBox (Access::knob (editorRef, 7).slider)->getText(), "2.00 s");
}

TEST (Knobs, TurningAKnobChangesItsParameter)
{
    EditorFixture f;

    forEachKnob (f, [&f] (int i, const KnobRow& row, Knob& knob, juce::RangedAudioParameter& parameter)
    {
        auto& slider = knob.slider;
        const auto& range = parameter.getNormalisableRange();
        // 30 % along the normalised range, converted to plain units and snapped, so a stepped or
        // choice parameter lands on a value it can hold.
        const auto target = range.snapToLegalValue (range.convertFrom0to1 (0.3f));
        // sendNotificationSync makes the slider tell its listeners, the attachment among them,
        // before setValue returns, so the parameter can be read at once.
        slider.setValue (target, juce::sendNotificationSync);

        EXPECT_NEAR (plainValue (parameter), target, 1.0e-4f);
        // Also checks the atomic value the processor reads, not only the parameter object.
        EXPECT_NEAR (f.processor.apvts.getRawParameterValue (row.id)->load(), target, 1.0e-4f);

        // The knobs still to come keep their defaults: each knob moves its own parameter only.
        for (int j = i + 1; j < 10; ++j)
            EXPECT_EQ (f.parameter (knobRows[j].id).getValue(), f.parameter (knobRows[j].id).getDefaultValue())
                << knobRows[j].id;
    });
}

TEST (Knobs, DraggingUpRaisesAndStopsAtTheEnds)
{
    EditorFixture f;
    // Keeps the editor on the desktop for the whole test while the drags are delivered.
    OnDesktop window (*f.editor);
    juce::Component& knob = Access::knob (*f.editor, 0).slider;
    auto& pressure = f.parameter (ParamIDs::pressure);

    // The dial's centre in slider coordinates: half of 78 across and half of the 86-high dial area
    // down.
    const juce::Point<float> start (39.0f, 43.0f);
    // One full gesture: press at the centre, drag dy units vertically (negative is upwards, as y
    // grows downwards), release with no buttons held. Each drag starts from the value the previous
    // one left.
    const auto drag = [&] (float dy)
    {
        const auto end = start.translated (0.0f, dy);
        knob.mouseDown (mouseEvent (knob, start, start));
        knob.mouseDrag (mouseEvent (knob, end, start));
        knob.mouseUp (mouseEvent (knob, end, start, 1, juce::ModifierKeys()));
    };

    const auto before = plainValue (pressure);
    drag (-40.0f);
    const auto raised = plainValue (pressure);
    EXPECT_GT (raised, before);

    drag (30.0f);
    EXPECT_LT (plainValue (pressure), raised);

    // Drags far beyond either end to show the value stops at the range's ends, 1 and 0 for
    // pressure, rather than wrapping round.
    drag (-2000.0f);
    EXPECT_FLOAT_EQ (plainValue (pressure), 1.0f);
    drag (4000.0f);
    EXPECT_FLOAT_EQ (plainValue (pressure), 0.0f);
}

TEST (Knobs, DoubleClickReturnsToTheDefault)
{
    EditorFixture f;
    OnDesktop window (*f.editor);

    forEachKnob (f, [] (int, const KnobRow& row, Knob& knobRow, juce::RangedAudioParameter& parameter)
    {
        juce::Component& knob = knobRow.slider;
        // 0.9 is normalised. The assert ends only this knob's check, since it returns from the
        // lambda, should the default already be 0.9.
        parameter.setValueNotifyingHost (0.9f);
        ASSERT_NE (parameter.getValue(), parameter.getDefaultValue());

        const juce::Point<float> centre (39.0f, 43.0f);
        // A two-click event at the dial's centre, delivered straight to the slider's handler.
        knob.mouseDoubleClick (mouseEvent (knob, centre, centre, 2));

        EXPECT_NEAR (parameter.getValue(), parameter.getDefaultValue(), 1.0e-4f);
        EXPECT_EQ (valueBox (knobRow.slider)->getText(), row.defaultText);
    });
}

TEST (Knobs, ParameterChangesMoveTheKnobs)
{
    EditorFixture f;

    forEachKnob (f, [] (int, const KnobRow&, Knob& knob, juce::RangedAudioParameter& parameter)
    {
        auto& slider = knob.slider;

        // On the message thread the knob follows at once.
        parameter.setValueNotifyingHost (0.25f);
        // Compares proportions rather than plain values, so a single tolerance of 2e-3 serves
        // every range, however wide.
        EXPECT_NEAR (slider.valueToProportionOfLength (slider.getValue()), 0.25, 2.0e-3);
        EXPECT_EQ (valueBox (slider)->getText(), parameter.getCurrentValueAsText());

        // From a host thread it follows once the message thread has run.
        std::thread host ([&] { parameter.setValueNotifyingHost (0.75f); });
        host.join();
        pumpMessages();
        EXPECT_NEAR (slider.valueToProportionOfLength (slider.getValue()), 0.75, 2.0e-3);
        EXPECT_EQ (valueBox (slider)->getText(), parameter.getCurrentValueAsText());
    });
}

TEST (Knobs, TypedTextIsReadByTheParameter)
{
    EditorFixture f;
    auto& slider = Access::knob (*f.editor, 0).slider;

    // With the attachment in place the slider turns text into a value the way the parameter reads
    // it, here 0.5 in plain units.
    slider.setValue (slider.getValueFromText ("0.5"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (f.parameter (ParamIDs::pressure)), 0.5f);
    // setValue keeps whatever the text yields within the slider's range, so a number beyond it
    // ends at the top, 1.0 for pressure.
    slider.setValue (slider.getValueFromText ("50"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (f.parameter (ParamIDs::pressure)), 1.0f);
}
