/*
 * Checks that the layout numbers in scripts/editor-geometry.sh match the editor's real layout.
 * scriptGeometry reads the script's name=value lines into a map. The test builds an editor, counts
 * the white keys in the keyboard's note range, and compares each scripted number with the editor's
 * design size and the keyboard's bounds and key count.
 */
#include <gtest/gtest.h>

#include "EditorFrameTestAccess.h"

#include <map>

namespace
{
// The name=value lines of scripts/editor-geometry.sh, which the window scripts source.
std::map<juce::String, int> scriptGeometry()
{
    std::map<juce::String, int> values;
    juce::StringArray lines;
    lines.addLines (juce::File (PUFFOTRON_SOURCE_DIR).getChildFile ("scripts/editor-geometry.sh").loadFileAsString());

    // Only a '#' in the first column marks a comment. The name is split at the first '='. If a
    // name appears twice, the later line overwrites the earlier one. Values are read with
    // getIntValue.
    for (const auto& line : lines)
        if (! line.startsWith ("#") && line.containsChar ('='))
            values[line.upToFirstOccurrenceOf ("=", false, false).trim()] =
                line.fromFirstOccurrenceOf ("=", false, false).trim().getIntValue();

    return values;
}
} // namespace

// The scripts find the keyboard and check the window size from these numbers: they must be the
// editor's own.
TEST (EditorGeometry, ScriptsUseTheEditorsLayout)
{
    auto geometry = scriptGeometry();
    // This counts distinct names, so a missing, extra or repeated entry changes the count and
    // stops the test before any value is compared.
    ASSERT_EQ (geometry.size(), 7u);

    editortest::EditorFixture f;
    auto& keyboard = PuffotronEditorTestAccess::keyboard (*f.editor);

    int whiteKeys = 0;
    // Counts white keys by testing each note from the range start to the range end inclusive;
    // black notes add nothing.
    for (int note = keyboard.getRangeStart(); note <= keyboard.getRangeEnd(); ++note)
        whiteKeys += juce::MidiMessage::isMidiNoteBlack (note) ? 0 : 1;

    EXPECT_EQ (geometry["editor_width"], PuffotronEditor::designWidth);
    EXPECT_EQ (geometry["editor_height"], PuffotronEditor::designHeight);
    EXPECT_EQ (geometry["keyboard_x"], keyboard.getX());
    EXPECT_EQ (geometry["keyboard_y"], keyboard.getY());
    EXPECT_EQ (geometry["keyboard_width"], keyboard.getWidth());
    EXPECT_EQ (geometry["keyboard_height"], keyboard.getHeight());
    EXPECT_EQ (geometry["keyboard_white_keys"], whiteKeys);
    // The white keys must fill the keyboard's width exactly. For example, a 700-pixel keyboard
    // with 35 white keys needs a key width of 20.
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth() * (float) whiteKeys, (float) keyboard.getWidth());
}
