// The whole editor, painted as a host shows it, against stored reference images: what a user sees
// (texts, colours, figures, positions) in a few fixed states.
//
// The references live in tests/editor/references. After an intended change of the editor's look,
// write them anew and look at them before committing:
//
//     PUFFOTRON_UPDATE_REFERENCES=1 build/tests/PuffotronTests --gtest_filter='EditorReferenceImage.*'
//
// On a mismatch the test writes the editor as painted and a difference image next to each other
// into <build>/tests/reference-images and names both files in its failure message.

#include <gtest/gtest.h>

#include "CushionBenchTestAccess.h"
#include "EditorFrameTestAccess.h"
#include "ParameterIDs.h"
#include "TestUtilities.h"

#include <cstdlib>

namespace
{
using Access = PuffotronEditorTestAccess;
using BenchAccess = CushionBenchTestAccess;

// Drawing the same scene twice on one machine gives the same pixels; the tolerance only absorbs
// anti-aliasing that moves when fonts or the rasteriser change slightly. A moved text, a changed
// fill colour, a missing bubble tail or a wider knob pointer changes far more pixels than this.
constexpr int channelTolerance = 12;
constexpr int maxDifferingPixels = 24;

const juce::File referenceDirectory = juce::File (PUFFOTRON_SOURCE_DIR).getChildFile ("tests/editor/references");
const juce::File outputDirectory = juce::File (PUFFOTRON_TEST_OUTPUT_DIR).getChildFile ("reference-images");

bool updatingReferences()
{
    const auto* value = std::getenv ("PUFFOTRON_UPDATE_REFERENCES");
    return value != nullptr && juce::String (value).isNotEmpty() && juce::String (value) != "0";
}

// The editor at a fixed moment: the bench's clock stopped at a known phase and ticked by hand, so
// levels and animation never depend on when the test runs.
struct StillEditor
{
    StillEditor()
    {
        BenchAccess::stopTimer (bench());
        BenchAccess::setPhase (bench(), 0.0f);
        // The first frame, as on opening: nothing held, every cushion at rest.
        BenchAccess::tick (bench());
        BenchAccess::setPhase (bench(), 0.0f);
    }

    CushionBench& bench() { return static_cast<CushionBench&> (Access::bench (*f.editor)); }

    // Holds the notes and lets the bench follow them for the given number of frames.
    void hold (std::initializer_list<int> notes, int frames, float phase)
    {
        for (const auto note : notes)
            f.processor.keyboardState.noteOn (1, note, 1.0f);

        for (int n = 0; n < frames; ++n)
            BenchAccess::tick (bench());

        BenchAccess::setPhase (bench(), phase);
    }

    juce::Image paint (int width)
    {
        f.editor->setSize (width, width * PuffotronEditor::designHeight / PuffotronEditor::designWidth);
        return testutil::paintIntoImage (*f.editor, f.editor->getWidth(), f.editor->getHeight());
    }

    editortest::EditorFixture f;
};

struct Comparison
{
    int differing = 0;
    int worstChannel = 0;
    juce::Rectangle<int> area;
};

// Counts the pixels whose colours differ by more than the tolerance in any channel, and draws
// them red over a faded copy of the reference.
Comparison compare (const juce::Image& reference, const juce::Image& actual, juce::Image& diff)
{
    Comparison result;
    diff = juce::Image (juce::Image::ARGB, reference.getWidth(), reference.getHeight(), true);

    for (int y = 0; y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            const auto expected = reference.getPixelAt (x, y);
            const auto distance = testutil::channelDistance (expected, actual.getPixelAt (x, y));
            result.worstChannel = juce::jmax (result.worstChannel, distance);

            if (distance > channelTolerance)
            {
                ++result.differing;
                result.area = result.area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                    : result.area.getUnion ({ x, y, 1, 1 });
                diff.setPixelAt (x, y, juce::Colours::red);
            }
            else
            {
                const auto grey = (juce::uint8) (expected.getPerceivedBrightness() * 80.0f + 20.0f);
                diff.setPixelAt (x, y, juce::Colour (grey, grey, grey));
            }
        }

    return result;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

void checkAgainstReference (const juce::Image& actual, const juce::String& name)
{
    const auto referenceFile = referenceDirectory.getChildFile (name + ".png");

    if (updatingReferences())
    {
        ASSERT_TRUE (writePng (actual, referenceFile)) << "could not write " << referenceFile.getFullPathName();
        std::cout << "wrote reference " << referenceFile.getFullPathName() << std::endl;
        return;
    }

    const auto actualFile = outputDirectory.getChildFile (name + "-actual.png");
    const auto diffFile = outputDirectory.getChildFile (name + "-diff.png");
    actualFile.deleteFile();
    diffFile.deleteFile();

    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile).convertedToFormat (juce::Image::ARGB);

    if (! reference.isValid())
    {
        writePng (actual, actualFile);
        FAIL() << "no reference image " << referenceFile.getFullPathName() << "; the editor as painted is in "
               << actualFile.getFullPathName() << ". Write the references with PUFFOTRON_UPDATE_REFERENCES=1.";
    }

    ASSERT_EQ (reference.getBounds(), actual.getBounds()) << name;

    juce::Image diff;
    const auto result = compare (reference, actual, diff);

    if (result.differing > maxDifferingPixels)
    {
        writePng (actual, actualFile);
        writePng (diff, diffFile);
        ADD_FAILURE() << name << ": " << result.differing << " pixels differ by more than " << channelTolerance
                      << " in a channel (at most " << maxDifferingPixels << " may), within x " << result.area.getX()
                      << ".." << result.area.getRight() << ", y " << result.area.getY() << ".."
                      << result.area.getBottom() << "; largest difference " << result.worstChannel
                      << ".\n  reference: " << referenceFile.getFullPathName()
                      << "\n  painted:   " << actualFile.getFullPathName()
                      << "\n  diff:      " << diffFile.getFullPathName()
                      << " (differing pixels red)\n  An intended change: PUFFOTRON_UPDATE_REFERENCES=1 writes the references anew.";
    }
}
} // namespace

// Opened with the defaults and nothing held: header, selectors, knobs, the resting bench and the
// keyboard.
TEST (EditorReferenceImage, AtRest)
{
    StillEditor e;
    checkAgainstReference (e.paint (PuffotronEditor::designWidth), "editor-at-rest");
}

// Notes held in three octaves with a non-default sound type and play mode: the puffing cushions
// with their clouds, speech bubbles and note lines, the pressed keys and the lit buttons.
TEST (EditorReferenceImage, NotesHeld)
{
    StillEditor e;
    e.f.parameter (ParamIDs::type).setValueNotifyingHost (1.0f / 3.0f);
    e.f.parameter (ParamIDs::mode).setValueNotifyingHost (1.0f);
    editortest::pumpMessages();
    e.hold ({ 36, 62, 91 }, 12, 2.5f);
    checkAgainstReference (e.paint (PuffotronEditor::designWidth), "editor-notes-held");
}

// The smallest size a host may choose: the whole canvas scaled by three quarters.
TEST (EditorReferenceImage, NotesHeldAtThreeQuarters)
{
    StillEditor e;
    e.hold ({ 48, 79 }, 12, 1.0f);
    checkAgainstReference (e.paint (PuffotronEditor::designWidth * 3 / 4), "editor-notes-held-75");
}
