#pragma once

#include "TestUtilities.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// State blocks that a damaged or crafted project could hand the instrument: texts that hang,
// overflow or over-read the framework's XML parser, and documents with values that are no finite
// number. Each would also set "gain" to -3 dB if it were read, so a block that gets through shows.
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

struct Case
{
    std::string name;
    juce::MemoryBlock block;
};

inline std::vector<Case> cases()
{
    const std::string gain = "<PARAM id=\"gain\" value=\"-3\"/>";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PUFFOTRON>";

    std::vector<Case> list = {
        // The parser spins forever on an instruction inside an element followed by text.
        { "instruction followed by text", blockWithBytes ("<a><?x?>y</a>") },
        { "declaration inside the root before an entity",
          blockWithBytes ("<PUFFOTRON><?xml version=\"1.0\"?>&amp;" + gain + "</PUFFOTRON>") },
        { "instruction inside the root before white space and text", blockWithBytes (head + gain + "<?x y?> z</PUFFOTRON>") },
        { "instruction between elements", blockWithBytes (head + "<?x?>" + gain + "</PUFFOTRON>") },
        { "instruction after the root", blockWithBytes (head + gain + "</PUFFOTRON><?x?>") },

        // The parser recurses once per level.
        { "50000 levels deep", blockWithBytes (nested (50000, gain)) },
        { "one level deeper than any document needs", blockWithBytes (nested (17, gain)) },

        // Invalid UTF-8: the parser steps over the bytes a lead byte announces, past the end.
        { "0xff after a start tag", blockWithBytes ("<a>\xff") },
        { "0xff inside an attribute value", blockWithBytes ("<a b=\"\xff\">") },
        { "lead byte without its continuation bytes", blockWithBytes (head + gain + "<x a=\"\xf0xyz\"/></PUFFOTRON>") },
        { "surrogate encoded in UTF-8", blockWithBytes (head + gain + "<x a=\"\xed\xa0\x80\"/></PUFFOTRON>") },
        { "overlong encoding of '<'", blockWithBytes (head + gain + "\xc0\xbc</PUFFOTRON>") },

        // The parser reads an entity that a document type defines as markup, out of sight of any
        // count of the text's own levels.
        { "document type with an entity 50000 levels deep", blockWithBytes ("<!DOCTYPE PUFFOTRON [<!ENTITY x \""
                                                                            + repeated ("<a>", 50000)
                                                                            + "\">]><PUFFOTRON>" + gain + "&x;</PUFFOTRON>") },
        { "document type with a self-referring entity",
          blockWithBytes ("<!DOCTYPE PUFFOTRON [<!ENTITY x \"&x;\">]><PUFFOTRON>" + gain + "<a b=\"&x;\"/></PUFFOTRON>") },
        { "character reference beyond Unicode", blockWithBytes (head + gain + "<x a=\"&#xFFFFFFFF;\"/></PUFFOTRON>") },
    };

    // Values that are not finite numbers count as absent.
    for (const auto* value : { "nan", "-nan", "NaN", "inf", "-inf", "1e39", "-1e39", "1e999", "abc", "", " ", "-", "." })
        list.push_back ({ std::string ("gain value \"") + value + "\"",
                          blockWithBytes (head + "<PARAM id=\"gain\" value=\"" + value + "\"/></PUFFOTRON>") });

    return list;
}
} // namespace hostileStates
