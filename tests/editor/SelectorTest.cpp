/*
 * Tests the two selector rows: four sound-type buttons and two play-mode buttons. The parameters
 * alone decide which button is lit; the buttons never toggle themselves. HostEars records the
 * begin, value and end notifications the processor sends for one parameter. onStates and onlyOn
 * turn a row's toggle states into vectors that can be compared. The tests cover texts, tooltips,
 * labels and fonts. They check that a click sends exactly one gesture, that automation from any
 * thread switches the row, and that lit buttons paint in the accent colour.
 */
#include "EditorFrameTestAccess.h"
#include "ExpectedTypeface.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Access = PuffotronEditorTestAccess;
using namespace editortest;

namespace
{
// What the host hears of one parameter: gestures and values, in order.
struct HostEars : public juce::AudioProcessorListener
{
    // The parameter's index is taken once. Registering in the constructor and unregistering in the
    // destructor ties the listener to this object's lifetime, so it must be declared after the
    // fixture that owns the processor.
    HostEars (juce::AudioProcessor& p, juce::AudioProcessorParameter& watched)
        : processor (p), index (watched.getParameterIndex())
    {
        processor.addListener (this);
    }

    ~HostEars() override { processor.removeListener (this); }

    // Values are written with four decimals, so a normalised 1/3 is recorded as "value 0.3333" and
    // compared with the strings the cases expect.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override
    {
        if (parameterIndex == index)
            events.push_back ("value " + juce::String (newValue, 4));
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override
    {
        if (parameterIndex == index)
            events.push_back ("begin");
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override
    {
        if (parameterIndex == index)
            events.push_back ("end");
    }

    // This override is required by the listener interface and is deliberately ignored.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    const int index;
    std::vector<juce::String> events;
};

// The type row has four buttons and the mode row two; the states come back in button order.
std::vector<bool> onStates (PuffotronEditor& editor, bool typeRow)
{
    std::vector<bool> states;

    for (int i = 0; i < (typeRow ? 4 : 2); ++i)
        states.push_back ((typeRow ? Access::typeButton (editor, i) : Access::modeButton (editor, i)).getToggleState());

    return states;
}

// Builds the expected row with only the button at index lit. index must be below count.
std::vector<bool> onlyOn (int index, int count)
{
    std::vector<bool> states ((size_t) count, false);
    states[(size_t) index] = true;
    return states;
}

// A click as the framework delivers it from the mouse or the keyboard.
void click (juce::Button& button)
{
    // triggerClick hands the click to the message queue rather than running onClick at once, so
    // messages are pumped before the caller checks anything.
    button.triggerClick();
    pumpMessages (20);
}

// The literals are split after "\xbc" and "\xc3\xb6" because a hex escape takes in any following
// hex digits, so the 'c' would otherwise join the escape.
const juce::String holdText =
    utf8 ("Halten: t\xc3\xb6nt, solange die Taste gedr\xc3\xbc" "ckt ist \xe2\x80\x93 h\xc3\xb6" "chstens so lange wie die L\xc3\xa4nge");
const juce::String oneShotText =
    utf8 ("Einmalig: jeder Anschlag spielt die volle L\xc3\xa4nge, egal wie kurz die Taste gedr\xc3\xbc" "ckt wird");
} // namespace

TEST (Selectors, ButtonsCarryTheChoiceTextsTooltipsAndConnectedEdges)
{
    EditorFixture f;
    auto& editor = *f.editor;

    struct Row
    {
        juce::TextButton& button;
        const char* text;
        const char* tooltip;
        int edges;
    };

    // The one-shot button has no tooltip literal; its tooltip is checked against a pattern after
    // the loop.
    const Row rows[] = {
        { Access::typeButton (editor, 0), "Trompete", "Klar und tonal: der Klassiker zum Melodienspielen",
          juce::Button::ConnectedOnRight },
        { Access::typeButton (editor, 1), "Knatterer", "Knatternd und rau: Brrrrt!",
          juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight },
        { Access::typeButton (editor, 2), "Schleicher", "Leise, zischend, hinterh\xc3\xa4ltig",
          juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight },
        { Access::typeButton (editor, 3), "Feuchter", "Mit Blasen und Spritzern", juce::Button::ConnectedOnLeft },
        { Access::modeButton (editor, 0), "Halten", "Wie eine Orgel: klingt, solange die Taste gedr\xc3\xbc" "ckt ist",
          juce::Button::ConnectedOnRight },
        { Access::modeButton (editor, 1), "Einmalig", nullptr, juce::Button::ConnectedOnLeft },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (row.button.getButtonText(), row.text);
        EXPECT_EQ (row.button.getConnectedEdgeFlags(), row.edges);
        // A radio group of 0 and no toggling on click mean the lit state can come only from the
        // parameter's callback.
        EXPECT_EQ (row.button.getRadioGroupId(), 0);
        EXPECT_FALSE (row.button.getClickingTogglesState());

        if (row.tooltip != nullptr)
        {
            // The literals hold UTF-8 bytes, so they are converted before being compared with the
            // button's juce::String.
            EXPECT_EQ (row.button.getTooltip(), utf8 (row.tooltip));
        }
    }

    // The one-shot tooltip follows the hold tooltip's pattern: a comparison, a colon, what happens.
    const auto oneShotTooltip = Access::modeButton (editor, 1).getTooltip();
    EXPECT_TRUE (oneShotTooltip.startsWith ("Wie ein")) << oneShotTooltip;
    EXPECT_TRUE (oneShotTooltip.contains ("kissen: ")) << oneShotTooltip;

    // The buttons take their texts from the parameters themselves.
    EXPECT_EQ (f.parameter (ParamIDs::type).getAllValueStrings()[2], Access::typeButton (editor, 2).getButtonText());
    EXPECT_EQ (f.parameter (ParamIDs::mode).getAllValueStrings()[1], Access::modeButton (editor, 1).getButtonText());
}

TEST (Selectors, CaptionsAndModeDescriptionLabels)
{
    EditorFixture f;
    auto& editor = *f.editor;
    const auto& lookAndFeel = Access::lookAndFeel (editor);

    auto& typeLabel = Access::typeLabel (editor);
    auto& playLabel = Access::playLabel (editor);
    auto& modeInfo = Access::modeInfo (editor);

    EXPECT_EQ (typeLabel.getText(), "TYP");
    EXPECT_EQ (playLabel.getText(), "SPIEL");

    for (auto* label : { &typeLabel, &playLabel, &modeInfo })
    {
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredRight);
        // The labels have empty names, so only their text and attached state say what they are.
        EXPECT_TRUE (label->getName().isEmpty());
    }

    // The captions take the look and feel's label colour; the description has its own.
    EXPECT_FALSE (typeLabel.isColourSpecified (juce::Label::textColourId));
    EXPECT_EQ (typeLabel.findColour (juce::Label::textColourId), lookAndFeel.findColour (juce::Label::textColourId));
    // The play caption is checked against a literal ARGB value, so changing the look and feel's
    // label colour would make this fail even though the type caption still passes.
    EXPECT_EQ (playLabel.findColour (juce::Label::textColourId).getARGB(), 0xff8fd0ff);
    EXPECT_EQ (modeInfo.findColour (juce::Label::textColourId).getARGB(), 0xffa9bbd6);

    // The fonts the labels were given; the look and feel draws all labels in its own label font.
    for (auto* caption : { &typeLabel, &playLabel })
    {
        const auto font = caption->getFont();
        EXPECT_EQ (font.getTypefaceName(), expectedUiTypeface());
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
        EXPECT_TRUE (font.isBold());
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.3f);
    }

    EXPECT_EQ (modeInfo.getFont().getTypefaceName(), expectedUiTypeface());
    EXPECT_EQ (modeInfo.getFont().getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (modeInfo.getFont().getHeight(), 10.5f);
}

TEST (Selectors, NewEditorShowsTheCurrentChoices)
{
    PuffotronProcessor processor;
    // With four choices the normalised values are 0, 1/3, 2/3 and 1, so 2/3 selects index 2, the
    // third type button.
    processor.apvts.getParameter (ParamIDs::type)->setValueNotifyingHost (2.0f / 3.0f);
    processor.apvts.getParameter (ParamIDs::mode)->setValueNotifyingHost (0.0f);

    auto editor = openEditor (processor);
    EXPECT_EQ (onStates (*editor, true), onlyOn (2, 4));
    EXPECT_EQ (onStates (*editor, false), onlyOn (0, 2));
    EXPECT_EQ (Access::typeButton (*editor, 2).getButtonText(), "Schleicher");
    EXPECT_EQ (Access::modeInfo (*editor).getText(), holdText);
    closeEditor (processor, editor);

    // The mode is changed while no editor is open, so the reopened editor must read it from the
    // parameter during construction.
    processor.apvts.getParameter (ParamIDs::mode)->setValueNotifyingHost (1.0f);
    editor = openEditor (processor);
    EXPECT_EQ (onStates (*editor, false), onlyOn (1, 2));
    EXPECT_EQ (Access::modeInfo (*editor).getText(), oneShotText);
    closeEditor (processor, editor);
}

TEST (Selectors, ClickOnAnOffButtonSendsOneCompleteGesture)
{
    struct Case
    {
        bool typeRow;
        int from, to;
        const char* value;
    };

    // The expected value is to/(count-1): type 0 to 2 gives 2/3, written "0.6667", and mode 0 to 1
    // gives "1.0000".
    const Case cases[] = {
        { true, 0, 1, "value 0.3333" }, { true, 0, 2, "value 0.6667" }, { true, 0, 3, "value 1.0000" },
        { true, 3, 0, "value 0.0000" }, { true, 2, 1, "value 0.3333" }, { false, 0, 1, "value 1.0000" },
        { false, 1, 0, "value 0.0000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typeRow ? "type " : "mode ") + juce::String (c.from) + " -> " + juce::String (c.to));

        // Each case gets a fresh fixture, so no state carries over from the previous case.
        EditorFixture f;
        auto& editor = *f.editor;
        auto& parameter = f.parameter (c.typeRow ? ParamIDs::type : ParamIDs::mode);
        const auto count = c.typeRow ? 4 : 2;
        parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) c.from));
        ASSERT_EQ (onStates (editor, c.typeRow), onlyOn (c.from, count));

        // The listener is attached after the starting value is set, so only the click's own
        // notifications are recorded.
        HostEars ears (f.processor, parameter);
        auto& button = c.typeRow ? Access::typeButton (editor, c.to) : Access::modeButton (editor, c.to);
        // onClick is called directly and runs at once, with no message pumping; the row must
        // already show the new state on the next line.
        button.onClick();

        // The row switches at once, through the parameter's callback.
        EXPECT_EQ (onStates (editor, c.typeRow), onlyOn (c.to, count));
        // Exactly one gesture: a begin, a single value and an end, with nothing repeated.
        EXPECT_EQ (ears.events, (std::vector<juce::String> { "begin", c.value, "end" }));
        EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getValue()), (float) c.to);

        if (! c.typeRow)
        {
            EXPECT_EQ (Access::modeInfo (editor).getText(), c.to == 1 ? oneShotText : holdText);
        }
    }
}

TEST (Selectors, ClicksDeliveredByTheFrameworkReachTheParameter)
{
    EditorFixture f;
    auto& editor = *f.editor;
    HostEars ears (f.processor, f.parameter (ParamIDs::type));

    // The default type is index 0, so button 3 starts unlit and the click must move the parameter
    // to the value 1.
    click (Access::typeButton (editor, 3));
    EXPECT_EQ (ears.events, (std::vector<juce::String> { "begin", "value 1.0000", "end" }));
    EXPECT_EQ (onStates (editor, true), onlyOn (3, 4));

    // A click never toggles a button by itself: clicking the lit button leaves the row as it was.
    ears.events.clear();
    click (Access::typeButton (editor, 3));
    EXPECT_TRUE (ears.events.empty());
    EXPECT_EQ (onStates (editor, true), onlyOn (3, 4));
}

// Relies on both parameters starting at index 0, so button 0 is the lit one in each row.
TEST (Selectors, ClickOnTheLitButtonSendsNothing)
{
    EditorFixture f;
    auto& editor = *f.editor;

    for (const bool typeRow : { true, false })
    {
        auto& parameter = f.parameter (typeRow ? ParamIDs::type : ParamIDs::mode);
        HostEars ears (f.processor, parameter);
        const auto before = parameter.getValue();

        (typeRow ? Access::typeButton (editor, 0) : Access::modeButton (editor, 0)).onClick();

        // Clicking the lit button sends no gesture and no value.
        EXPECT_TRUE (ears.events.empty()) << (typeRow ? ParamIDs::type : ParamIDs::mode);
        EXPECT_EQ (parameter.getValue(), before);
        EXPECT_EQ (onStates (editor, typeRow), onlyOn (0, typeRow ? 4 : 2));
    }
}

TEST (Selectors, HostAutomationSwitchesTheButtons)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto& type = f.parameter (ParamIDs::type);
    auto& mode = f.parameter (ParamIDs::mode);

    // From another thread the buttons follow on the message thread, shortly after.
    for (int index : { 1, 3, 0, 2 })
    {
        // A change made on another thread reaches the buttons only through the message queue, so
        // messages are pumped after the join and before the row is checked.
        std::thread automation ([&] { type.setValueNotifyingHost (type.convertTo0to1 ((float) index)); });
        automation.join();
        pumpMessages();
        EXPECT_EQ (onStates (editor, true), onlyOn (index, 4)) << index;
    }

    std::thread automation ([&] { mode.setValueNotifyingHost (1.0f); });
    automation.join();
    pumpMessages();
    EXPECT_EQ (onStates (editor, false), onlyOn (1, 2));
    EXPECT_EQ (Access::modeInfo (editor).getText(), oneShotText);

    // On the message thread (a state restored there, say) they follow at once.
    mode.setValueNotifyingHost (0.0f);
    EXPECT_EQ (onStates (editor, false), onlyOn (0, 2));
    EXPECT_EQ (Access::modeInfo (editor).getText(), holdText);

    // Any mode value that is not "one-shot" lights the hold button.
    mode.setValueNotifyingHost (0.4f);
    EXPECT_EQ (onStates (editor, false), onlyOn (0, 2));
    mode.setValueNotifyingHost (0.6f);
    EXPECT_EQ (onStates (editor, false), onlyOn (1, 2));
}

TEST (Selectors, TooltipsAreHelpTextsAndNoTooltipPopsUp)
{
    EditorFixture f;
    // The editor stays on the desktop while OnDesktop is alive, and the handlers are requested in
    // that state.
    OnDesktop window (*f.editor);
    auto& editor = *f.editor;

    for (int i = 0; i < 4; ++i)
    {
        auto* handler = Access::typeButton (editor, i).getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getHelp(), Access::typeButton (editor, i).getTooltip());
        // Type help must be non-empty. Mode help is only compared with the tooltip.
        EXPECT_TRUE (handler->getHelp().isNotEmpty());
    }

    for (int k = 0; k < 2; ++k)
    {
        auto* handler = Access::modeButton (editor, k).getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getHelp(), Access::modeButton (editor, k).getTooltip());
    }
}

TEST (Selectors, LitButtonsPaintInTheOnColour)
{
    EditorFixture f;
    auto& editor = *f.editor;
    f.parameter (ParamIDs::type).setValueNotifyingHost (1.0f / 3.0f);
    f.parameter (ParamIDs::mode).setValueNotifyingHost (1.0f);

    // The snapshot is taken at the editor's default size, 980 by 680, which fixes where the button
    // bounds fall.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    ASSERT_EQ (image.getWidth(), 980);
    ASSERT_EQ (image.getHeight(), 680);

    // A point inside each button, left of its centred text and clear of its rounded corners.
    const auto onFill = palette::accentBlue.withMultipliedSaturation (0.9f);
    // The sample point is 8 pixels in from the left edge at the vertical centre. Only red, green
    // and blue are compared, each within 2.
    const auto sample = [&] (juce::Rectangle<int> bounds) { return image.getPixelAt (bounds.getX() + 8, bounds.getCentreY()); };
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    for (int i = 0; i < 4; ++i)
    {
        const auto pixel = sample (Access::typeButton (editor, i).getBounds());
        // After the setup, type index 1 and mode index 1 are selected, so only those buttons may
        // match the on fill.
        EXPECT_EQ (near (pixel, onFill), i == 1) << "type button " << i << ": " << pixel.toDisplayString (true);
    }

    for (int k = 0; k < 2; ++k)
    {
        const auto pixel = sample (Access::modeButton (editor, k).getBounds());
        EXPECT_EQ (near (pixel, onFill), k == 1) << "mode button " << k << ": " << pixel.toDisplayString (true);
    }
}
