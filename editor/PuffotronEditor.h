#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "CushionBench.h"
#include "MaroviLookAndFeel.h"

class PuffotronProcessor;

class PuffotronEditor : public juce::AudioProcessorEditor
{
public:
    explicit PuffotronEditor (PuffotronProcessor& p);
    ~PuffotronEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The design canvas of 980 x 680 units that carries every other child.
    struct Content : public juce::Component
    {
        Content();
        ~Content() override;
        void paint (juce::Graphics& g) override;

        std::unique_ptr<juce::Drawable> badge;
    };

private:
    PuffotronProcessor& processor;
    Content content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PuffotronEditor)
};
