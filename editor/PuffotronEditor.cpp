#include "PuffotronEditor.h"

#include "PuffotronProcessor.h"

PuffotronEditor::PuffotronEditor (PuffotronProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    addAndMakeVisible (content);
    setSize (980, 680);
}

PuffotronEditor::~PuffotronEditor() = default;

void PuffotronEditor::paint (juce::Graphics&) {}

void PuffotronEditor::resized()
{
    content.setBounds (0, 0, 980, 680);
    content.setTransform (juce::AffineTransform::scale ((float) getWidth() / 980.0f));
}
