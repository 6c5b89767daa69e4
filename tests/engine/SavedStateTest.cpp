#include "ProcessorTestAccess.h"
#include "PuffotronProcessor.h"
#include "TestUtilities.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock save (PuffotronProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

juce::MemoryBlock blockWithText (const juce::String& text)
{
    return testutil::stateBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void setSomeValues (PuffotronProcessor& processor)
{
    setPlainValue (processor, ParamIDs::type, 2.0f);
    setPlainValue (processor, ParamIDs::mode, 1.0f);
    setPlainValue (processor, ParamIDs::pressure, 0.9f);
    setPlainValue (processor, ParamIDs::length, 7.99f);
    setPlainValue (processor, ParamIDs::flutter, 0.05f);
    setPlainValue (processor, ParamIDs::wetness, 0.77f);
    setPlainValue (processor, ParamIDs::tension, 0.123f);
    setPlainValue (processor, ParamIDs::cheeks, -0.8f);
    setPlainValue (processor, ParamIDs::sag, 1.0f);
    setPlainValue (processor, ParamIDs::release, 1.234f);
    setPlainValue (processor, ParamIDs::cabin, 0.0f);
    setPlainValue (processor, ParamIDs::gain, -17.3f);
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
    const auto block = save (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (textOf (block), defaultText);
    EXPECT_EQ (block, blockWithText (defaultText));
}

TEST (SavedState, WriterSizesTheDestinationWhateverItHeld)
{
    PuffotronProcessor processor;
    juce::MemoryBlock block (100000, true);
    processor.getStateInformation (block);
    EXPECT_EQ (block, blockWithText (defaultText));
}

TEST (SavedState, RoundTripRestoresEveryParameter)
{
    PuffotronProcessor source;
    setSomeValues (source);
    const auto block = save (source);

    PuffotronProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (rawValues (restored), rawValues (source));
    EXPECT_EQ (save (restored), block);

    // Restoring the block just saved changes nothing.
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (rawValues (restored), rawValues (source));
}

TEST (SavedState, RootNameIsComparedWithoutLetterCaseAndWrittenBackAsGiven)
{
    PuffotronProcessor source;
    setSomeValues (source);
    const auto text = textOf (save (source)).replace ("PUFFOTRON", "Puffotron");
    ASSERT_TRUE (text.contains ("<Puffotron>"));

    PuffotronProcessor restored;
    const auto block = blockWithText (text);
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (rawValues (restored), rawValues (source));
    EXPECT_TRUE (textOf (save (restored)).contains ("<Puffotron>"));
}

TEST (SavedState, BadBlocksLeaveEveryParameterAsItWas)
{
    PuffotronProcessor other;
    setSomeValues (other);
    const auto good = save (other);
    const auto goodText = textOf (good);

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
    static_cast<char*> (badMagic.getData())[3] = '?';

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
        PuffotronProcessor processor;
        const auto before = rawValues (processor);
        const auto savedBefore = save (processor);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (rawValues (processor), before) << name;
        EXPECT_EQ (save (processor), savedBefore) << name;
    }
}

TEST (SavedState, LengthBeyondTheBytesIsCutAndAcceptedWhenTheDocumentIsComplete)
{
    PuffotronProcessor source;
    setSomeValues (source);
    auto block = save (source);
    // Claim more text than there is: the reader takes only the bytes present.
    static_cast<juce::uint8*> (block.getData())[5] = 0x7f;

    PuffotronProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (rawValues (restored), rawValues (source));
}

TEST (SavedState, BytesAfterTheCountedTextAreNeverRead)
{
    PuffotronProcessor source;
    setSomeValues (source);
    auto block = save (source);
    block.append ("<garbage/>\xff\xfe", 12);

    PuffotronProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (rawValues (restored), rawValues (source));
}

TEST (SavedState, PartialDocumentsSetOnlyWhatTheyName)
{
    PuffotronProcessor processor;
    setSomeValues (processor);
    const auto before = rawValues (processor);

    const auto block = blockWithText ("<PUFFOTRON>"
                                      "<PARAM id=\"gain\" value=\"3.5\"/>"
                                      "<PARAM id=\"pressure\"/>"
                                      "<PARAM id=\"unknown\" value=\"42\"/>"
                                      "<EXTRA note=\"kept\"/>"
                                      "</PUFFOTRON>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (processor.apvts.getRawParameterValue (ParamIDs::gain)->load(), 3.5f);

    // Every parameter the document does not name, or names without a value, keeps the value it had.
    auto after = rawValues (processor);
    const auto gainIndex = 11;
    after[gainIndex] = before[gainIndex];
    EXPECT_EQ (after, before);

    // Only the twelve parameters are written back, the named one first.
    const auto text = textOf (save (processor));
    EXPECT_FALSE (text.contains ("unknown"));
    EXPECT_FALSE (text.contains ("EXTRA"));
    EXPECT_EQ (text.retainCharacters ("<").length(), 15) << "declaration, root, twelve PARAMs, end tag: " << text;
    EXPECT_LT (text.indexOf ("id=\"gain\""), text.indexOf ("id=\"cabin\""));
}

TEST (SavedState, TruncatedAndRandomBlocksNeverCrash)
{
    PuffotronProcessor source;
    setSomeValues (source);
    const auto good = save (source);

    PuffotronProcessor processor;
    for (size_t size = 0; size <= good.getSize(); ++size)
        processor.setStateInformation (good.getData(), (int) size);

    juce::Random random (2024);
    for (int i = 0; i < 2000; ++i)
    {
        juce::MemoryBlock block ((size_t) random.nextInt (300));
        random.fillBitsRandomly (block.getData(), block.getSize());
        if (i % 2 == 0 && block.getSize() >= 8)
            std::memcpy (block.getData(), "VC2!", 4);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Whatever was accepted along the way, the processor still saves a block it can read back.
    const auto after = save (processor);
    PuffotronProcessor reread;
    reread.setStateInformation (after.getData(), (int) after.getSize());
    EXPECT_EQ (rawValues (reread), rawValues (processor));
}
