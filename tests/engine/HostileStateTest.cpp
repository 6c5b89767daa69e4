/*
 * Tests how the processor treats state blocks a host may hand it: hostile blocks must be refused
 * or read only for their parameter values, documents shaped like the writer's own output must
 * restore, and the text check must pass the writer's output while refusing each listed fault.
 * playNote gives the shared check one way to compare the sound of processors after a restore. The
 * hostile cases and that check come from hostileStates; the size and text checks are
 * isSafeStateBlock and isSafeStateText.
 */
#include "HostileStates.h"
#include "ProcessorTestAccess.h"
#include "PuffotronProcessor.h"
#include "StateTextCheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One held note, released halfway: the whole output of both channels.
std::vector<float> playNote (PuffotronProcessor& processor)
{
    // Each call prepares the processor itself, so callers need not, and every rendering starts
    // from a fresh prepare at the same rate and block size.
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> output;

    // 60 blocks of 512 give 30720 samples per channel: the note starts at sample 10 and is
    // released at the start of block 30, sample 15360, so the second half holds the release.
    for (int block = 0; block < 60; ++block)
    {
        midi.clear();
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, 0.9f), 10);
        if (block == 30)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48), 0);

        processor.processBlock (buffer, midi);
        // Output is not interleaved: each block adds 512 samples of channel 0 and then 512 of
        // channel 1, giving 61440 floats in all.
        for (int ch = 0; ch < 2; ++ch)
            output.insert (output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 512);
    }

    return output;
}

} // namespace

TEST (HostileState, BlocksAreRefusedOrReadForTheirParametersAlone)
{
    // Every case but the one for the size limit fits under it, and so shows what it is named for.
    const auto cases = hostileStates::cases();
    EXPECT_EQ (std::count_if (cases.begin(), cases.end(), [] (const auto& c) { return c.block.getSize() > (size_t) maxStateBlockSize; }), 1);

    // A second processor with pressure and gain set by hand; its saved block goes to the check
    // along with the hostile cases.
    PuffotronProcessor other;
    setPlainValue (other, ParamIDs::pressure, 0.25f);
    setPlainValue (other, ParamIDs::gain, 4.0f);

    hostileStates::Subject<PuffotronProcessor> subject;
    // Each restore lands on a processor already moved away from the defaults, so values a refused
    // block leaves alone differ from what a reset to defaults would give.
    subject.makeWithOwnValues = [] {
        auto processor = std::make_unique<PuffotronProcessor>();
        setValuesAwayFromDefaults (*processor);
        return processor;
    };
    subject.restore = [] (PuffotronProcessor& processor, const juce::MemoryBlock& block) {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    };
    subject.values = [] (PuffotronProcessor& processor) { return rawValues (processor); };
    subject.save = saveState;
    subject.playNote = playNote;
    hostileStates::expectEachCaseRefusedOrReadForItsParametersAlone (subject, cases, saveState (other));
}

TEST (HostileState, DocumentsOfTheWritersShapeStillRestore)
{
    // Every document carries gain -3, so reading -3 back shows that the document was accepted and
    // its PARAM element found, whatever surrounds it.
    const std::string gain = "<PARAM id=\"gain\" value=\"-3\"/>";
    const std::pair<const char*, std::string> cases[] = {
        { "declaration, comment and instruction before the root",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved by hand -->\n<?editor x?>\n<PUFFOTRON>" + gain + "</PUFFOTRON>" },
        { "indented, with comments, CDATA and text",
          "<PUFFOTRON>\n  <!-- <?not an instruction?> -->\n  " + gain + "\n  <![CDATA[<?x?> <a>]]>\n  text &amp; &lt;more&gt; &#252;\n</PUFFOTRON>" },
        { "attribute values with markup characters",
          "<PUFFOTRON><EXTRA note='a &lt; b ?&gt; c' other=\"x?>y&quot;&#x1F4A8;\"/>" + gain + "</PUFFOTRON>" },
        { "characters of two, three and four bytes",
          "<PUFFOTRON><EXTRA note=\"L\xc3\xa4nge \xe2\x80\x93 \xf0\x9f\x92\xa8\"/>" + gain + "</PUFFOTRON>" },
        { "sixteen levels", hostileStates::nested (16, gain) },
        { "letter case of the root and spaces in the value", "<Puffotron><PARAM id=\"gain\" value=\" -3 \"/></Puffotron>" },
        { "comment after the root", "<PUFFOTRON>" + gain + "</PUFFOTRON><!-- end -->\n" },
        { "the largest block", hostileStates::paddedTo ((size_t) maxStateBlockSize - 9, hostileStates::head + gain, "</PUFFOTRON>") },
        { "end tags with white space, attributes at the limits",
          "<PUFFOTRON><PARAM id=\"gain\" value=\"-3\"></PARAM >" + hostileStates::withAttributes (maxAttributesPerElement)
              + "<a b=\"" + hostileStates::repeated ("&lt;", maxReferencesPerValue) + "\"/></PUFFOTRON\n>" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        // A fresh processor for each case, so a gain left by an earlier case cannot make a later
        // one pass.
        PuffotronProcessor processor;
        const auto block = hostileStates::blockWithBytes (text);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.apvts.getRawParameterValue (ParamIDs::gain)->load(), -3.0f);
    }
}

TEST (HostileState, TextCheckPassesTheWritersOutputAndRefusesEachFault)
{
    PuffotronProcessor processor;
    setValuesAwayFromDefaults (processor);
    const auto block = saveState (processor);
    EXPECT_TRUE (isSafeStateBlock (block.getData(), (int) block.getSize()));

    // The size of the block is checked before anything else.
    juce::MemoryBlock largest (block.getData(), block.getSize());
    // The copy grows to one byte past the limit with the new bytes zeroed. The same bytes then
    // pass at the limit, because the text ends at the first zero byte, and are refused one byte
    // past it, where only the length given differs.
    largest.setSize ((size_t) maxStateBlockSize + 1, true);
    EXPECT_TRUE (isSafeStateBlock (largest.getData(), maxStateBlockSize));
    EXPECT_FALSE (isSafeStateBlock (largest.getData(), maxStateBlockSize + 1));

    // Each text is paired with whether isSafeStateText must pass it; the small documents test one
    // rule each, with the limit cases exactly at and one past maxAttributesPerElement and
    // maxReferencesPerValue.
    const std::pair<std::string, bool> cases[] = {
        { "<a/>", true },
        { "<a></a>", true },
        { "<a><b/></a>", true },
        { "< a/>", true },
        { "<a></a >", true },
        { "<a></a", false },                                // end tag without '>'
        { "<a></b>", false },                               // end tag of another element
        { "<a><b></a></b>", false },
        { "<a></ab>", false },
        { "<a b=\"\" c=\"\"/>", true },
        { "<a b=\"\" b=\"\"/>", false },                    // an attribute twice
        { "<a b=\"\" c=\"\" b=\"\"/>", false },
        { hostileStates::withAttributes (maxAttributesPerElement), true },
        { hostileStates::withAttributes (maxAttributesPerElement + 1), false },
        { "<a b=\"" + hostileStates::repeated ("x&amp;", maxReferencesPerValue) + "\"/>", true },
        { "<a b=\"" + hostileStates::repeated ("x&amp;", maxReferencesPerValue + 1) + "\"/>", false },
        { "<a>" + hostileStates::repeated ("&amp;", 10000) + "</a>", true }, // text copies references once
        { "<a/> \n<!-- x --> ", true },
        { "<a/><b/>", false },                              // a second root
        { "<a/>x", false },                                 // text after the root
        { "<a/><!-- x", false },
        { "", false },
        { "text", false },
        { "<a>", false },                                   // unclosed
        { "<a><!-- x </a>", false },                        // unterminated comment
        { "<a><![CDATA[ x </a>", false },                   // unterminated CDATA
        { "<a b=c/>", false },                              // unquoted value
        { "<a b/>", false },                                // attribute without value
        { "<a \"b\"/>", false },                            // quote outside a value
        { "<a b=\"x/>", false },                            // unterminated value
        { "<a b=\"&foo;\"/>", false },                      // unknown entity
        { "<a>&#0;</a>", false },
        { "<a>&#xD800;</a>", false },
        { "<a>&#1114111;</a>", true },
        { "<a>&#1;</a>", true },                            // not well-formed XML, read safely
        { "<a b=\"<\"/>", true },
        { "<1a/>", true },
        { "<a>]]></a>", true },
        { "<a>&#1114112;</a>", false },
        { "<a>&#x;</a>", false },
        { "<a>&amp</a>", false },
        { "<a><!x></a>", false },
        { "<\xc3\xa4/>", false },                           // non-ASCII names read differently
        { std::string ("<a/>\0<?x?>", 10), true },          // the text ends at a zero byte
        { std::string ("<a>\0\xff", 5), false },
    };

    // The failure message is built from c_str, so for the two texts with a zero byte only the part
    // before that byte is shown.
    for (const auto& [text, passes] : cases)
        EXPECT_EQ (isSafeStateText (text.data(), text.size()), passes) << utf8 (text.c_str());
}
