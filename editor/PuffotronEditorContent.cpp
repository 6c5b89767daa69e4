#include "PuffotronEditor.h"

#include "BinaryData.h"

PuffotronEditor::Content::Content()
    : badge (juce::Drawable::createFromImageData (BinaryData::marovibadge_svg, BinaryData::marovibadge_svgSize))
{
}

PuffotronEditor::Content::~Content() = default;

void PuffotronEditor::Content::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0a2147));
}
