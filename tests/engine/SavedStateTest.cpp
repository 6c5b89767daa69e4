/*
 * Round-trips the processor's saved state and checks it against malformed input. A state block is
 * four magic bytes, a little-endian 32-bit text length, the UTF-8 XML text and one closing zero
 * byte. The tests compare the writer's bytes exactly, check that written blocks restore every
 * parameter, check that rejected blocks leave everything as it was, and check that an accepted
 * document leaves the same bytes a hand-set processor would write. A final test feeds truncated
 * and random blocks and then checks that the processor still round-trips.
 */
#include "ProcessorTestAccess.h"
#include "PuffotronProcessor.h"
#include "HostileStates.h"
#include "TestUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
juce::String textOf (const juce::MemoryBlock& block)
{
    // Skips the 8 header bytes and drops the closing zero, so a 500-byte block yields 491 bytes of
    // text; the block must hold at least nine bytes.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

juce::MemoryBlock blockWithText (const juce::String& text)
{
    // The default-block test compares this against the writer's own block, so it frames text
    // exactly as the writer does.
    return testutil::stateBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void restore (PuffotronProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

const char* const defaultText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PUFFOTRON>"
    "<PARAM id=\"cabin\" value=\"0.1500000059604645\"/>"
    "<PARAM id=\"cheeks\" value=\"0.0\"/>"
    "<PARAM id=\"flutter\" value=\"0.4000000059604645\"/>"
    "<PARAM id=\"gain\" value=\"0.0\"/>"
    "<PARAM id=\"length\" value=\"3.0\"/>"
    "<PARAM id=\"mode\" value=\"0.0\"/>"
    "<PARAM id=\"pressure\" value=\"0.6000000238418579\"/>"
    "<PARAM id=\"release\" value=\"0.1500000059604645\"/>"
    "<PARAM id=\"sag\" value=\"0.4000000059604645\"/>"
    "<PARAM id=\"tension\" value=\"0.5\"/>"
    "<PARAM id=\"type\" value=\"0.0\"/>"
    "<PARAM id=\"wetness\" value=\"0.2000000029802322\"/>"
    "</PUFFOTRON>";
} // namespace

TEST (SavedState, DefaultBlockByteForByte)
{
    PuffotronProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // Guards the indexing below: nine bytes is the smallest block with a header and a terminator.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length field counts only the text: 8 header bytes plus the closing zero make up the
    // other 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (textOf (block), defaultText);
    EXPECT_EQ (block, blockWithText (defaultText));
}

TEST (SavedState, WriterSizesTheDestinationWhateverItHeld)
{
    PuffotronProcessor processor;
    // The destination starts with 100000 zeroed bytes, so the writer must replace them rather than
    // append to or keep them.
    juce::MemoryBlock block (100000, true);
    processor.getStateInformation (block);
    EXPECT_EQ (block, blockWithText (defaultText));
}

// A block as the writer wrote it restores every value, whatever follows the counted text or however
// much more text the length claims than there is; the next save gives the same block, and restoring
// it again changes nothing.
TEST (SavedState, WrittenBlocksRestoreEveryParameter)
{
    PuffotronProcessor source;
    setValuesAwayFromDefaults (source);
    const auto written = saveState (source);

    auto lengthBeyondTheBytes = written;
    // Byte 5 is the second-lowest byte of the length, so the claimed length becomes at least
    // 0x7f00, or 32512, well past the real text.
    static_cast<juce::uint8*> (lengthBeyondTheBytes.getData())[5] = 0x7f;

    auto bytesAfterTheText = written;
    // Ten characters of markup plus the two bytes 0xff and 0xfe make 12; the length field still
    // counts only the original text.
    bytesAfterTheText.append ("<garbage/>\xff\xfe", 12);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "as written", written },
        { "length beyond the bytes, the document complete", lengthBeyondTheBytes },
        { "bytes after the counted text", bytesAfterTheText },
    };

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        PuffotronProcessor restored;
        restore (restored, block);
        EXPECT_EQ (rawValues (restored), rawValues (source));
        // Restoring must not change the bytes a later save writes.
        EXPECT_EQ (saveState (restored), written);

        // A second restore of its own output must leave the values unchanged.
        restore (restored, saveState (restored));
        EXPECT_EQ (rawValues (restored), rawValues (source));
    }
}

TEST (SavedState, BadBlocksLeaveEveryParameterAsItWas)
{
    PuffotronProcessor other;
    setValuesAwayFromDefaults (other);
    const auto good = saveState (other);
    const auto goodText = textOf (good);

    // Rewrites bytes 4 to 7 low byte first; 0x80000000 becomes 00 00 00 80.
    auto withLength = [&] (juce::uint32 length)
    {
        auto block = good;
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        bytes[4] = (juce::uint8) (length & 0xff);
        bytes[5] = (juce::uint8) ((length >> 8) & 0xff);
        bytes[6] = (juce::uint8) ((length >> 16) & 0xff);
        bytes[7] = (juce::uint8) (length >> 24);
        return block;
    };

    auto badMagic = good;
    // Index 3 alters only the last magic byte.
    static_cast<char*> (badMagic.getData())[3] = '?';

    // The half-length block keeps the full claimed length, but its XML is cut off partway. The
    // last three cases show that the root must be named exactly, though a later test accepts a
    // difference in letter case.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", badMagic },
        { "length 0", withLength (0) },
        { "length 0x80000000", withLength (0x80000000u) },
        { "length far beyond the bytes, text cut inside the document", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "not XML", blockWithText ("this is not xml at all") },
        { "unclosed root", blockWithText ("<PUFFOTRON><PARAM id=\"gain\" value=\"3\"/>") },
        { "other root", blockWithText (goodText.replace ("PUFFOTRON", "FARTOMAT")) },
        { "root name with a prefix", blockWithText (goodText.replace ("PUFFOTRON", "XPUFFOTRON")) },
    };

    for (const auto& [name, block] : cases)
    {
        // A fresh processor per case, with its values and saved bytes taken before the restore to
        // compare against afterwards.
        PuffotronProcessor processor;
        const auto before = rawValues (processor);
        const auto savedBefore = saveState (processor);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (rawValues (processor), before) << name;
        EXPECT_EQ (saveState (processor), savedBefore) << name;
    }
}

// Whatever text a document holds, the restore keeps the numbers the parameters will hold and nothing
// else: a save right after it gives exactly the bytes the writer gives for those values (those of a
// processor that was set to them and never restored anything), and feeding those bytes back restores
// the same values. A parameter the document does not name, or names without a finite number, keeps
// its value; of several elements for one parameter the last with a number counts.
TEST (SavedState, SaveAfterRestoreWritesOurOwnBytesForTheValuesHeld)
{
    using PlainValues = std::vector<std::pair<const char*, float>>;

    struct Case
    {
        const char* name;
        std::string document;
        PlainValues before; // set before the restore, after the values away from the defaults
        PlainValues after;  // what the named parameters hold after it
    };

    // Builds a minimal document naming only gain, with the given text as its value.
    const auto withGain = [] (const std::string& value)
    {
        return "<PUFFOTRON><PARAM id=\"gain\" value=\"" + value + "\"/></PUFFOTRON>";
    };

    const PlainValues gainAtMinus3 { { ParamIDs::gain, -3.0f } };
    // 60002 characters: a 1, then 60000 sevens, then a letter.
    const auto longValue = "1" + std::string (60000, '7') + "x";

    // Expected results: trailing letters are ignored after the leading number, values snap to the
    // nearest step (-3.04 gives -3, 2.7 on the choice gives 3), 1e30 clamps to the gain maximum of
    // 6, and lowercase param elements are ignored although the root's case is not checked.
    const Case cases[] = {
        { "root in other letter case", "<Puffotron><PARAM id=\"gain\" value=\"-3\"/></Puffotron>", {}, gainAtMinus3 },
        { "digits followed by letters", withGain ("0junk"), {}, { { ParamIDs::gain, 0.0f } } },
        { "digits followed by letters, the parameter already there", withGain ("0junk"), { { ParamIDs::gain, 0.0f } }, { { ParamIDs::gain, 0.0f } } },
        { "a value between two steps", withGain ("-3.04"), {}, gainAtMinus3 },
        { "a value between two steps, the parameter already there", withGain ("-3.04"), gainAtMinus3, gainAtMinus3 },
        { "white space before the number", withGain (" -3"), gainAtMinus3, gainAtMinus3 },
        { "65 literal '<' after the number", withGain ("-3" + std::string (65, '<')), gainAtMinus3, gainAtMinus3 },
        { "64 references after the number", withGain ("-3" + hostileStates::repeated ("&lt;", maxReferencesPerValue)), {}, gainAtMinus3 },
        { "60 KB starting with a digit", "<PUFFOTRON><PARAM id=\"pressure\" value=\"" + longValue + "\"/></PUFFOTRON>",
          { { ParamIDs::pressure, 1.0f } }, { { ParamIDs::pressure, 1.0f } } },
        { "beyond the range", withGain ("1e30"), {}, { { ParamIDs::gain, 6.0f } } },
        { "a choice between two entries", "<PUFFOTRON><PARAM id=\"type\" value=\"2.7\"/></PUFFOTRON>", {}, { { ParamIDs::type, 3.0f } } },
        { "a skewed range between two steps", "<PUFFOTRON><PARAM id=\"length\" value=\"2.0049\"/></PUFFOTRON>", {}, { { ParamIDs::length, 2.0f } } },
        { "the last number of an id wins, a later one that is no number does not count",
          "<PUFFOTRON><PARAM id=\"gain\" value=\"-6\"/><PARAM id=\"gain\" value=\"-9\"/>"
          "<PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"gain\" value=\"x\"/></PUFFOTRON>",
          {}, { { ParamIDs::gain, -9.0f } } },
        { "other elements, unknown ids, a value missing, the order reversed",
          "<PUFFOTRON><EXTRA note=\"kept\"/><PARAM id=\"unknown\" value=\"42\"/><PARAM id=\"pressure\"/>"
          "<param id=\"cabin\" value=\"1\"/><PARAM id=\"wetness\" value=\"0.5\"/><PARAM id=\"gain\" value=\"3.5\"/></PUFFOTRON>",
          {}, { { ParamIDs::wetness, 0.5f }, { ParamIDs::gain, 3.5f } } },
    };

    const auto setUp = [] (PuffotronProcessor& processor, const PlainValues& values)
    {
        for (const auto& [id, plainValue] : values)
            setPlainValue (processor, id, plainValue);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The restored processor starts from the values away from the defaults, so any parameter
        // the document leaves alone keeps a value the defaults could not explain.
        PuffotronProcessor restored;
        setValuesAwayFromDefaults (restored);
        setUp (restored, c.before);
        const auto block = hostileStates::blockWithBytes (c.document);
        // Each document must pass isSafeStateBlock before the restore is judged.
        ASSERT_TRUE (isSafeStateBlock (block.getData(), (int) block.getSize()));
        restore (restored, block);

        // The reference processor reaches the expected values by plain setting alone and never
        // restores anything.
        PuffotronProcessor setByHand;
        setValuesAwayFromDefaults (setByHand);
        setUp (setByHand, c.after);

        EXPECT_EQ (rawValues (restored), rawValues (setByHand));
        const auto saved = saveState (restored);
        const auto written = saveState (setByHand);
        // On a mismatch, both texts are printed so the differing attribute can be seen.
        EXPECT_EQ (saved, written) << textOf (saved) << "\n" << textOf (written);

        // A third processor reads the saved bytes back, checking that the result reproduces both
        // the values and the block.
        PuffotronProcessor reread;
        restore (reread, saved);
        EXPECT_EQ (rawValues (reread), rawValues (restored));
        EXPECT_EQ (saveState (reread), saved);
    }
}

TEST (SavedState, TruncatedAndRandomBlocksNeverCrash)
{
    PuffotronProcessor source;
    setValuesAwayFromDefaults (source);
    const auto good = saveState (source);

    PuffotronProcessor processor;
    // Every prefix length from 0 up to the full block, so each possible cut through the header,
    // the text and the terminator is tried.
    for (size_t size = 0; size <= good.getSize(); ++size)
        processor.setStateInformation (good.getData(), (int) size);

    // A fixed seed makes the 2000 random blocks the same on every run.
    juce::Random random (2024);
    for (int i = 0; i < 2000; ++i)
    {
        // Sizes run from 0 to 299 bytes.
        juce::MemoryBlock block ((size_t) random.nextInt (300));
        random.fillBitsRandomly (block.getData(), block.getSize());
        // Every other block of eight bytes or more gets the real magic, so it gets past the magic
        // check and its random length and text are parsed.
        if (i % 2 == 0 && block.getSize() >= 8)
            std::memcpy (block.getData(), "VC2!", 4);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Whatever was accepted along the way, the processor still saves a block it can read back.
    const auto after = saveState (processor);
    // A fresh processor reads the final save, so the check does not depend on state left over from
    // the earlier calls.
    PuffotronProcessor reread;
    reread.setStateInformation (after.getData(), (int) after.getSize());
    EXPECT_EQ (rawValues (reread), rawValues (processor));
}
