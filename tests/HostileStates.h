#pragma once

#include "Deadline.h"
#include "TestUtilities.h"

#include "../engine/StateTextCheck.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// State blocks that a damaged or crafted project could hand the instrument: texts that hang,
// overflow or over-read the framework's XML parser or take it long to read, documents that are not
// well-formed, and documents that carry more than a saved state holds (attributes the framework
// would decode as binary data, other elements with a parameter's id, values that are no finite
// number). A block is either refused as a whole or read for its PARAM elements alone: then it
// restores exactly as the same document without the rest does.
namespace hostileStates
{
// A state block around the given bytes, which need not be valid text.
inline juce::MemoryBlock blockWithBytes (const std::string& text) { return testutil::stateBlock (text.data(), text.size()); }

// The root with firstChild, then a chain of elements that makes the document depth levels deep.
inline std::string nested (int depth, const std::string& firstChild)
{
    std::string text = "<PUFFOTRON>" + firstChild;
    for (int i = 1; i < depth; ++i)
        text += "<a>";
    for (int i = 1; i < depth; ++i)
        text += "</a>";
    return text + "</PUFFOTRON>";
}

inline std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// An element with count attributes of distinct names.
inline std::string withAttributes (int count)
{
    std::string text = "<a";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"\"";
    return text + "/>";
}

// A comment that makes a document of before + comment + after exactly numBytes long.
inline std::string paddedTo (size_t numBytes, const std::string& before, const std::string& after)
{
    const auto rest = numBytes - before.size() - after.size() - 7;
    return before + "<!--" + std::string (rest, ' ') + "-->" + after;
}

inline const std::string gainParam = "<PARAM id=\"gain\" value=\"-3\"/>";
inline const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PUFFOTRON>";

// What a block that is read for its PARAM elements restores: "gain" at -3 dB and nothing else.
inline const std::string gainDocument = head + gainParam + "</PUFFOTRON>";

struct Case
{
    std::string name;
    juce::MemoryBlock block;
    bool restoresGain; // read, and restores as gainDocument does; otherwise it changes nothing
};

inline std::vector<Case> cases()
{
    const auto& gain = gainParam;
    const auto changesNothing = false, restoresGain = true;

    std::vector<Case> list = {
        // The parser spins forever on an instruction inside an element followed by text.
        { "instruction followed by text", blockWithBytes ("<a><?x?>y</a>"), changesNothing },
        { "declaration inside the root before an entity",
          blockWithBytes ("<PUFFOTRON><?xml version=\"1.0\"?>&amp;" + gain + "</PUFFOTRON>"), changesNothing },
        { "instruction inside the root before white space and text", blockWithBytes (head + gain + "<?x y?> z</PUFFOTRON>"), changesNothing },
        { "instruction between elements", blockWithBytes (head + "<?x?>" + gain + "</PUFFOTRON>"), changesNothing },
        { "instruction after the root", blockWithBytes (head + gain + "</PUFFOTRON><?x?>"), changesNothing },

        // The parser recurses once per level.
        { "9000 levels deep, as deep as the largest block goes", blockWithBytes (nested (9000, gain)), changesNothing },
        { "one level deeper than any document needs", blockWithBytes (nested (17, gain)), changesNothing },

        // Invalid UTF-8: the parser steps over the bytes a lead byte announces, past the end.
        { "0xff after a start tag", blockWithBytes ("<a>\xff"), changesNothing },
        { "0xff inside an attribute value", blockWithBytes ("<a b=\"\xff\">"), changesNothing },
        { "lead byte without its continuation bytes", blockWithBytes (head + gain + "<x a=\"\xf0xyz\"/></PUFFOTRON>"), changesNothing },
        { "surrogate encoded in UTF-8", blockWithBytes (head + gain + "<x a=\"\xed\xa0\x80\"/></PUFFOTRON>"), changesNothing },
        { "overlong encoding of '<'", blockWithBytes (head + gain + "\xc0\xbc</PUFFOTRON>"), changesNothing },

        // The parser reads an entity that a document type defines as markup, out of sight of any
        // count of the text's own levels.
        { "document type with an entity 20000 levels deep",
          blockWithBytes ("<!DOCTYPE PUFFOTRON [<!ENTITY x \"" + repeated ("<a>", 20000) + "\">]><PUFFOTRON>" + gain + "&x;</PUFFOTRON>"),
          changesNothing },
        { "document type with a self-referring entity",
          blockWithBytes ("<!DOCTYPE PUFFOTRON [<!ENTITY x \"&x;\">]><PUFFOTRON>" + gain + "<a b=\"&x;\"/></PUFFOTRON>"), changesNothing },
        { "character reference beyond Unicode", blockWithBytes (head + gain + "<x a=\"&#xFFFFFFFF;\"/></PUFFOTRON>"), changesNothing },

        // Not well-formed, though the parser reads it: which of two values counts, or whether an
        // element ends where it seems to, is a guess.
        { "attribute given twice", blockWithBytes (head + "<PARAM id=\"gain\" value=\"-3\" value=\"0\"/></PUFFOTRON>"), changesNothing },
        { "end tag naming another element", blockWithBytes (head + "<PARAM id=\"gain\" value=\"-3\"></PARAMS></PUFFOTRON>"), changesNothing },
        { "root end tag without its '>'", blockWithBytes (head + gain + "</PUFFOTRON"), changesNothing },
        { "second root after the first", blockWithBytes (head + gain + "</PUFFOTRON><PUFFOTRON/>"), changesNothing },

        // Larger than any state of ours, refused before it is read.
        { "one byte more than the largest block", blockWithBytes (paddedTo ((size_t) maxStateBlockSize - 8, head + gain, "</PUFFOTRON>")),
          changesNothing },

        // The parser copies an attribute value anew for each reference in it; every later save would
        // write an element of thousands of attributes again.
        { "16000 references in one attribute value", blockWithBytes (head + gain + "<a b=\"" + repeated ("&lt;", 16000) + "\"/></PUFFOTRON>"),
          changesNothing },
        { "an element of 6000 attributes", blockWithBytes (head + gain + withAttributes (6000) + "</PUFFOTRON>"), changesNothing },

        // The framework would decode an attribute named "base64:..." as binary data of the size before
        // the dot: SIZE_MAX bytes (std::bad_alloc, the host ends) or 2 GB, saved again every time.
        { "binary attribute of SIZE_MAX bytes", blockWithBytes (head + gain + "<a base64:b=\"-1.\"/></PUFFOTRON>"), restoresGain },
        { "binary attribute of SIZE_MAX bytes on a PARAM",
          blockWithBytes (head + "<PARAM id=\"gain\" value=\"-3\" base64:b=\"-1.\"/></PUFFOTRON>"), restoresGain },
        { "binary attribute of SIZE_MAX bytes on the root",
          blockWithBytes ("<PUFFOTRON base64:b=\"-1.\">" + gain + "</PUFFOTRON>"), restoresGain },
        { "binary attribute of 2 GB", blockWithBytes (head + gain + "<a base64:b=\"2147483647.\"/></PUFFOTRON>"), restoresGain },

        // The framework's tree would take a parameter's value from any element with its id, the
        // last one winning, and keep every element to save it again.
        { "16000 other elements", blockWithBytes (head + gain + repeated ("<a/>", 16000) + "</PUFFOTRON>"), restoresGain },
        { "PARAM of an unknown id", blockWithBytes (head + gain + "<PARAM id=\"unknown\" value=\"42\"/></PUFFOTRON>"), restoresGain },
        { "PARAM twice, the last one counting", blockWithBytes (head + "<PARAM id=\"gain\" value=\"5\"/>" + gain + "</PUFFOTRON>"), restoresGain },
    };

    for (const auto* element : { "<a id=\"gain\" value=\"nan\"/>", "<param id=\"gain\" value=\"nan\"/>", "<a id=\"gain\" value=\"abc\"/>",
                                 "<a id=\"cabin\" value=\"inf\"/>", "<param id=\"cabin\" value=\"0.9\"/>" })
        list.push_back ({ std::string ("other element ") + element, blockWithBytes (head + gain + element + "</PUFFOTRON>"), restoresGain });

    // A PARAM without a value that is a finite number counts as absent.
    for (const auto* value : { "nan", "-nan", "NaN", "inf", "-inf", "1e39", "-1e39", "1e999", "abc", "", " ", "-", "." })
        list.push_back ({ std::string ("gain value \"") + value + "\"",
                          blockWithBytes (head + "<PARAM id=\"gain\" value=\"" + value + "\"/></PUFFOTRON>"), changesNothing });

    list.push_back ({ "PARAM without a value", blockWithBytes (head + "<PARAM id=\"gain\"/></PUFFOTRON>"), changesNothing });
    list.push_back ({ "PARAM without an id", blockWithBytes (head + "<PARAM value=\"-3\"/></PUFFOTRON>"), changesNothing });

    return list;
}

// An instance that takes state blocks (the processor, or the built plug-in in a host): how to make
// one with values away from every default, hand it one of our state blocks, and see what it holds.
template <typename Instance>
struct Subject
{
    std::function<std::unique_ptr<Instance>()> makeWithOwnValues;
    std::function<void (Instance&, const juce::MemoryBlock&)> restore;
    std::function<std::vector<float> (Instance&)> values;
    std::function<juce::MemoryBlock (Instance&)> save;
    std::function<std::vector<float> (Instance&)> playNote; // one held note, released halfway
};

// Every case either changes nothing or restores exactly what gainDocument restores: the same
// values, the same saved bytes and the same sound. A valid block restores afterwards as it does
// in an instance that never saw the case.
template <typename Instance>
void expectEachCaseRefusedOrReadForItsParametersAlone (const Subject<Instance>& subject, const std::vector<Case>& cases,
                                                       const juce::MemoryBlock& valid)
{
    struct Held
    {
        std::vector<float> values;
        juce::MemoryBlock state;
    };
    const auto held = [&subject] (Instance& instance) { return Held { subject.values (instance), subject.save (instance) }; };

    auto reference = subject.makeWithOwnValues();
    auto withGain = subject.makeWithOwnValues();
    auto withValid = subject.makeWithOwnValues();
    subject.restore (*withGain, blockWithBytes (gainDocument));
    subject.restore (*withValid, valid);
    const auto unchanged = held (*reference), gainRestored = held (*withGain), validRestored = held (*withValid);
    const auto unchangedSound = subject.playNote (*reference), gainRestoredSound = subject.playNote (*withGain);
    ASSERT_NE (gainRestored.values, unchanged.values);
    ASSERT_NE (validRestored.values, unchanged.values);
    ASSERT_TRUE (std::any_of (unchangedSound.begin(), unchangedSound.end(), [] (float x) { return std::abs (x) > 0.01f; }));

    for (const auto& [name, block, restoresGain] : cases)
    {
        SCOPED_TRACE (name);
        auto instance = subject.makeWithOwnValues();
        callWithDeadline (name, [&, &block = block] { subject.restore (*instance, block); });

        const auto after = held (*instance);
        const auto& expected = restoresGain ? gainRestored : unchanged;
        EXPECT_EQ (after.values, expected.values);
        EXPECT_EQ (after.state, expected.state);
        EXPECT_EQ (subject.playNote (*instance), restoresGain ? gainRestoredSound : unchangedSound);

        subject.restore (*instance, valid);
        const auto afterValid = held (*instance);
        EXPECT_EQ (afterValid.values, validRestored.values);
        EXPECT_EQ (afterValid.state, validRestored.state);
    }
}
} // namespace hostileStates
