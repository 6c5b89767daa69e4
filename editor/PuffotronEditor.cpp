/*
 * Builds the instrument's editor on a fixed 980 x 680 canvas that is scaled as a whole to the
 * editor's width. The constructor binds ten knobs, two segmented selectors and the on-screen
 * keyboard to the processor's parameters and keyboard state, then fixes the aspect ratio and size.
 * resized lays out every child in canvas units and scales the canvas with a transform. To keep
 * frames cheap, paint copies a cached picture of the unchanging background and bench parts and
 * tells the canvas and bench to skip drawing them; paintOverChildren turns that drawing back on
 * once the children have painted.
 */
#include "PuffotronEditor.h"

#include "PuffotronProcessor.h"

#include "BinaryData.h"
#include "Utf8Text.h"

namespace
{
// The on-screen keyboard spans C1 to C7: 43 white keys across the full width of the canvas.
constexpr int lowestKey = 24;
// Six octaves from note 24 plus the top C give 6 × 7 + 1 = 43 white keys.
constexpr int highestKey = 96;
// The same width as the bench, so keys and cushions span the same columns.
constexpr float keyboardWidth = 948.0f;
constexpr float whiteKeyCount = 43.0f;

// The constructor pairs knobTexts[i] with knobs[i], so this table needs a row for each of the ten
// knobs, in the same order.
struct KnobText
{
    const char* parameterId;
    const char* label;
    const char* tooltip;
};

const KnobText knobTexts[] = {
    { ParamIDs::pressure, "Druck", "Wie kr\xc3\xa4" "ftig gepresst wird: Anblasen, Lautst\xc3\xa4rke und Helligkeit" },
    { ParamIDs::length, "L\xc3\xa4nge", "Wie lange die Luft reicht. Ganz rechts: endlos, solange die Taste gehalten wird" },
    { ParamIDs::flutter, "Flattern", "Knattern und Unregelm\xc3\xa4\xc3\x9figkeit des Schlie\xc3\x9fmuskels" },
    { ParamIDs::wetness, "Feuchte", "Blasen und Spritzer" },
    { ParamIDs::tension, "Spannung", "Locker und weich bis straff und quietschig" },
    { ParamIDs::cheeks, "Backen", "Resonanzraum: von knackig bis \xc3\xbcppig" },
    { ParamIDs::sag, "Absacker", "Wie tief der Ton zum Schluss abf\xc3\xa4llt" },
    { ParamIDs::release, "Ausklang", "L\xc3\xa4nge des Ausklangs beim Loslassen" },
    { ParamIDs::cabin, "Kabine", "Hall einer gefliesten Toilettenkabine" },
    { ParamIDs::gain, "Lautst\xc3\xa4rke", "Ausgangspegel" },
};

// One tooltip per type button; setupSelector takes this array by reference with the button count
// as its size, so a count mismatch does not compile.
const char* const typeTooltips[] = {
    "Klar und tonal: der Klassiker zum Melodienspielen",
    "Knatternd und rau: Brrrrt!",
    "Leise, zischend, hinterh\xc3\xa4ltig",
    "Mit Blasen und Spritzern",
};

// One per mode button, in the parameter's choice order: hold first, one-shot second.
const char* const modeTooltips[] = {
    "Wie eine Orgel: klingt, solange die Taste gedr\xc3\xbc" "ckt ist",
    "Wie ein Furzkissen: einmal draufdr\xc3\xbc" "cken, der Rest kommt von selbst",
};

const char* const holdDescription =
    "Halten: t\xc3\xb6nt, solange die Taste gedr\xc3\xbc" "ckt ist \xe2\x80\x93 h\xc3\xb6" "chstens so lange wie die L\xc3\xa4nge";
const char* const oneShotDescription =
    "Einmalig: jeder Anschlag spielt die volle L\xc3\xa4nge, egal wie kurz die Taste gedr\xc3\xbc" "ckt wird";

juce::Font captionFont() { return uiFont (12.0f, juce::Font::bold).withExtraKerningFactor (0.3f); }

void setupCaption (juce::Component& content, juce::Label& caption, const char* text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (captionFont());
    // Right-justified so each caption ends just before its buttons, which start at x 578 after the
    // caption's 512 to 572 span.
    caption.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (caption);
}

// A selector: one connected button per choice of the parameter, named by its entries. A click
// sets the choice as one gesture; every change of the parameter, the initial one included, goes
// to sync, which switches the buttons.
template <size_t numChoices>
void setupSelector (juce::Component& content, juce::RangedAudioParameter& parameter,
                    std::array<juce::TextButton, numChoices>& buttons, const char* const (&tooltips)[numChoices],
                    std::unique_ptr<juce::ParameterAttachment>& attachment, std::function<void (float)> sync)
{
    // Button texts come from the parameter's value strings; if it has fewer entries than buttons,
    // the extra buttons stay blank.
    const auto names = parameter.getAllValueStrings();
    // No undo manager is given, so clicks are not undoable.
    attachment = std::make_unique<juce::ParameterAttachment> (parameter, std::move (sync), nullptr);

    for (size_t i = 0; i < numChoices; ++i)
    {
        auto& button = buttons[i];
        button.setButtonText ((int) i < names.size() ? names[(int) i] : juce::String());
        button.setTooltip (utf8 (tooltips[i]));
        // The first button connects only on the right, the last only on the left, and the middle
        // ones on both sides.
        button.setConnectedEdges ((i != 0 ? juce::Button::ConnectedOnLeft : 0)
                                  | (i < numChoices - 1 ? juce::Button::ConnectedOnRight : 0));
        // The lambda holds a reference to the editor's attachment member and passes the index as
        // the parameter's unnormalised value, so button i selects choice i.
        button.onClick = [&attachment, i] { attachment->setValueAsCompleteGesture ((float) i); };
        content.addAndMakeVisible (button);
    }

    // Calls sync with the stored value, so the buttons show the current choice before any change
    // arrives.
    attachment->sendInitialUpdate();
}
} // namespace

Knob::Knob() = default;
Knob::~Knob() = default;

// The bench gets the type parameter's raw atomic value, which it only reads.
PuffotronEditor::PuffotronEditor (PuffotronProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      bench (&p.keyboardState, p.apvts.getRawParameterValue (ParamIDs::type)),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setLookAndFeel (&lnf);
    addAndMakeVisible (content);
    content.addAndMakeVisible (bench);

    websiteLink.setURL (juce::URL ("https://" PUFFOTRON_WEBSITE));
    websiteLink.setTooltip (PUFFOTRON_WEBSITE);
    websiteLink.setTitle ("Marovi Soft Website");
    content.addAndMakeVisible (websiteLink);

    // Sound type: four connected buttons, exactly the current choice lit.
    setupCaption (content, typeLabel, "TYP");
    auto syncTypeButtons = [this] (float value)
    {
        // Any value that rounds to no button index lights none.
        const auto index = juce::roundToInt (value);

        for (size_t i = 0; i < typeButtons.size(); ++i)
            typeButtons[i].setToggleState ((int) i == index, juce::dontSendNotification);
    };
    setupSelector (content, *processor.apvts.getParameter (ParamIDs::type), typeButtons, typeTooltips, typeAttachment,
                   syncTypeButtons);

    for (size_t i = 0; i < knobs.size(); ++i)
        setupKnob (knobs[i], knobTexts[i].parameterId, utf8 (knobTexts[i].label), utf8 (knobTexts[i].tooltip));

    // Play mode: hold or one-shot, with a line that says what the chosen mode does.
    setupCaption (content, playLabel, "SPIEL");

    modeInfo.setFont (uiFont (10.5f, juce::Font::plain));
    modeInfo.setColour (juce::Label::textColourId, palette::textMuted);
    modeInfo.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (modeInfo);

    auto syncModeButtons = [this] (float value)
    {
        const auto index = juce::roundToInt (value);
        // Any value other than 1 counts as hold, for the buttons and the description alike.
        modeButtons[0].setToggleState (index != 1, juce::dontSendNotification);
        modeButtons[1].setToggleState (index == 1, juce::dontSendNotification);
        modeInfo.setText (utf8 (index == 1 ? oneShotDescription : holdDescription), juce::dontSendNotification);
    };
    setupSelector (content, *processor.apvts.getParameter (ParamIDs::mode), modeButtons, modeTooltips, modeAttachment,
                   syncModeButtons);

    keyboard.setAvailableRange (lowestKey, highestKey);
    keyboard.setOctaveForMiddleC (4);
    keyboard.setScrollButtonsVisible (false);
    keyboard.setKeyPressBaseOctave (4);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xfff4f8ff));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff030a18));
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId,
                        palette::steelBlue.withAlpha ((juce::uint8) 0x8c));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId,
                        palette::accentBlue.withAlpha ((juce::uint8) 0x59));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, palette::accentOrange);
    keyboard.setColour (juce::MidiKeyboardComponent::textLabelColourId, palette::navyMid);
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    keyboard.setColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId, palette::navyDeep);
    content.addAndMakeVisible (keyboard);

    // Lets the content and the children it now holds pick up the editor's look and feel.
    content.sendLookAndFeelChange();

    setResizable (true, true);
    // Limits run from 735 x 510 to 1960 x 1360, and the fixed ratio keeps height at 680/980 of the
    // width.
    setResizeLimits (designWidth * 3 / 4, designHeight * 3 / 4, designWidth * 2, designHeight * 2);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setSize (designWidth, designHeight);
}

PuffotronEditor::~PuffotronEditor()
{
    // No child may still refer to the look and feel when the members go.
    setLookAndFeel (nullptr);
}

void PuffotronEditor::paint (juce::Graphics& g)
{
    // The children skip their still parts only in the paint that just copied them.
    paintStillParts (! showStillPicture (g));
}

void PuffotronEditor::paintOverChildren (juce::Graphics&)
{
    paintStillParts (true);
}

void PuffotronEditor::paintStillParts (bool shouldPaint)
{
    content.paintsStill = shouldPaint;
    bench.setPaintsStillParts (shouldPaint);
}

bool PuffotronEditor::showStillPicture (juce::Graphics& g)
{
    // The canvas must cover the whole editor (a host may force a size off the ratio, leaving a band
    // below it that nothing draws), and the editor must lie on whole pixels of the window, where the
    // picture is copied without resampling.
    const float canvasHeight = (float) designHeight * (float) getWidth() / (float) designWidth;
    // For example, 2 on a display scaled by 2; it includes every transform above this context.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // For example, a host forcing 980 x 700 gives a canvas height of 680, below 700, so the still
    // parts are drawn directly.
    if (! usesStillPicture || canvasHeight < (float) getHeight() || ! liesOnWholePixels (pixelScale))
        return false;

    // resized clears the picture, and moving to a display with another scale changes pixelScale;
    // either case redraws it here.
    if (stillPicture.isNull() || stillPictureScale != pixelScale)
    {
        stillPicture = drawStillPicture (pixelScale);
        stillPictureScale = pixelScale;
    }

    g.setOpacity (1.0f);
    // Scaling the picture's size back to the editor's size puts one picture pixel on one device
    // pixel, given the alignment checked above.
    g.drawImageTransformed (stillPicture,
                            juce::AffineTransform::scale ((float) getWidth() / (float) stillPicture.getWidth(),
                                                          (float) getHeight() / (float) stillPicture.getHeight()));
    return true;
}

juce::Image PuffotronEditor::drawStillPicture (float pixelScale)
{
    // For example, an editor of 1470 x 1020 at pixel scale 1.5 gives a 2205 x 1530 picture.
    juce::Image picture (juce::Image::RGB, juce::roundToInt ((float) getWidth() * pixelScale),
                         juce::roundToInt ((float) getHeight() * pixelScale), false);
    juce::Graphics g (picture);

    // The transforms, clips and origins in the order in which the window's paint reaches the content
    // and the bench, so that every pixel comes out as it would there.
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    // The content's transform is the width-based canvas scale; its bounds are in canvas units.
    g.addTransform (content.getTransform());
    g.reduceClipRegion (content.getBounds());
    g.setOrigin (content.getPosition());
    content.paintStill (g);

    // The bench's bounds are in content coordinates, and moving the origin lets the bench draw in
    // its own coordinates.
    g.reduceClipRegion (bench.getBounds());
    g.setOrigin (bench.getPosition());
    bench.paintStillParts (g);
    return picture;
}

bool PuffotronEditor::liesOnWholePixels (float pixelScale) const
{
    // The window draws its top-level component at the pixel scale without the transforms that lie
    // between that component and the editor.
    auto* top = getTopLevelComponent();
    juce::AffineTransform between;

    // Gathers the transforms of the editor and every ancestor below the top component; the top
    // component's own is left out.
    for (auto* c = static_cast<const juce::Component*> (this); c != top; c = c->getParentComponent())
        between = between.followedBy (c->getTransform());

    // The square root of the determinant's magnitude gives the uniform scale of those transforms:
    // a parent scaled by 2 has determinant 4, so pixel scale 2 leaves a top scale of 1.
    const float topScale = pixelScale / std::sqrt (std::abs (between.getDeterminant()));
    // The editor's origin in the top component's coordinates, then in device pixels; each
    // coordinate must be within 0.01 of a whole number.
    const auto corner = top->getLocalPoint (this, juce::Point<float>()) * topScale;
    const auto isWhole = [] (float v) { return std::abs (v - std::round (v)) < 0.01f; };
    return isWhole (corner.x) && isWhole (corner.y);
}

void PuffotronEditor::parentHierarchyChanged()
{
   #if JUCE_LINUX || JUCE_BSD
    // The standalone program's window shows the badge as its icon in task bars and window lists. On
    // Windows the window takes the program's icon resource by itself; a host's window keeps its own.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
            if (auto* peer = window->getPeer())
                peer->setIcon (juce::ImageCache::getFromMemory (BinaryData::puffotron128_png,
                                                                BinaryData::puffotron128_pngSize));
   #endif
}

void PuffotronEditor::resized()
{
    // Forces the next paint to build a new picture at the new size.
    stillPicture = {};
    content.setBounds (0, 0, designWidth, designHeight);
    // The canvas keeps its design size and only its transform changes; for example, width 1470
    // gives scale 1.5.
    content.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) designWidth));

    websiteLink.setBounds (18, 8, 330, 92);
    playLabel.setBounds (512, 10, 60, 28);

    // Two 192-wide mode buttons span 578 to 962, the same span as the four 96-wide type buttons
    // below.
    for (int k = 0; k < (int) modeButtons.size(); ++k)
        modeButtons[(size_t) k].setBounds (578 + 192 * k, 10, 192, 28);

    typeLabel.setBounds (512, 42, 60, 28);

    for (int i = 0; i < (int) typeButtons.size(); ++i)
        typeButtons[(size_t) i].setBounds (578 + 96 * i, 42, 96, 28);

    modeInfo.setBounds (402, 78, 560, 20);
    bench.setBounds (16, 110, 948, 226);

    for (int i = 0; i < (int) knobs.size(); ++i)
    {
        knobs[(size_t) i].label.setBounds (16 + 94 * i, 344, 94, 18);
        // Ten columns of 94 units span 16 to 956; each slider sits 8 units inside its column.
        knobs[(size_t) i].slider.setBounds (24 + 94 * i, 362, 78, 106);
    }

    keyboard.setBounds (16, 480, (int) keyboardWidth, 186);
    // 948 / 43 is about 22.05 units per white key, so the 43 white keys fill the width exactly.
    keyboard.setKeyWidth (keyboardWidth / whiteKeyCount);
}

void PuffotronEditor::setupKnob (Knob& knob, const juce::String& parameterId, const juce::String& labelText,
                                 const juce::String& tooltip)
{
    auto& slider = knob.slider;
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 88, 18);
    slider.setTooltip (tooltip);
    // A 1.5π sweep (270 degrees) centred on straight up, stopping at both ends.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    content.addAndMakeVisible (slider);

    auto& label = knob.label;
    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (uiFont (13.0f, juce::Font::bold));
    content.addAndMakeVisible (label);

    // Made last, after the slider's style is set; the attachment then sets the slider's range and
    // value from the parameter.
    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts,
                                                                                              parameterId, slider);
}
