#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "CushionBench.h"
#include "MaroviLookAndFeel.h"

#include <array>
#include <memory>

class PuffotronProcessor;

// One rotary control: the dial with its value box, the name above it and the binding to its
// parameter. The binding goes first when a knob is destroyed, so it never outlives the slider.
struct Knob
{
    Knob();
    ~Knob();

    juce::Slider slider;
    juce::Label label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE (Knob)
};

// The instrument's editor: a 980 x 680 design canvas scaled as a whole to the editor's width.
class PuffotronEditor : public juce::AudioProcessorEditor
{
public:
    explicit PuffotronEditor (PuffotronProcessor& p);
    ~PuffotronEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    // The design canvas of 980 x 680 units that carries every other child.
    struct Content : public juce::Component
    {
        Content();
        ~Content() override;
        void paint (juce::Graphics& g) override;

        // The background with its stripe and the header: all the canvas draws itself.
        void paintStill (juce::Graphics& g);

        std::unique_ptr<juce::Drawable> badge;

        // Whether paint draws the still parts; off while the editor shows them from its picture.
        bool paintsStill = true;
    };

    static constexpr int designWidth = 980;
    static constexpr int designHeight = 680;

private:
    friend struct PuffotronEditorTestAccess;

    void setupKnob (Knob& knob, const juce::String& parameterId, const juce::String& labelText,
                    const juce::String& tooltip);

    // Copies the still picture into g inside its clip, drawing the picture first when it is missing
    // or was drawn for another pixel scale. False where it cannot stand in pixel for pixel for
    // drawing the still parts directly; they are then drawn as usual.
    bool showStillPicture (juce::Graphics& g);
    juce::Image drawStillPicture (float pixelScale);
    void paintStillParts (bool shouldPaint);
    bool liesOnWholePixels (float pixelScale) const;

    PuffotronProcessor& processor;
    MaroviLookAndFeel lnf;
    Content content;
    juce::HyperlinkButton websiteLink;
    CushionBench bench;
    juce::MidiKeyboardComponent keyboard;
    juce::Label playLabel;
    std::array<juce::TextButton, 2> modeButtons;
    std::unique_ptr<juce::ParameterAttachment> modeAttachment;
    juce::Label modeInfo;
    juce::Label typeLabel;
    std::array<juce::TextButton, 4> typeButtons;
    std::unique_ptr<juce::ParameterAttachment> typeAttachment;
    std::array<Knob, 10> knobs;

    // Everything of the editor that never moves (the content's background and header, the bench's
    // panel, floor and labels) in the window's pixels at one editor size and pixel scale. Each paint
    // copies the part inside its clip, so a frame costs what moves, not the size of the window.
    juce::Image stillPicture;
    float stillPictureScale = 0.0f;
    bool usesStillPicture = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PuffotronEditor)
};
