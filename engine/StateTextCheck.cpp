#include "StateTextCheck.h"

#include <cstdint>
#include <initializer_list>
#include <cstring>

namespace
{
using Byte = unsigned char;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut short.
bool isValidUtf8 (const Byte* p, const Byte* end) noexcept
{
    while (p < end)
    {
        const Byte lead = *p++;

        if (lead < 0x80)
            continue;

        int following = 0;
        Byte low = 0x80, high = 0xbf; // allowed range of the first continuation byte

        if (lead >= 0xc2 && lead <= 0xdf)
            following = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            following = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            following = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (end - p < following || *p < low || *p > high)
            return false;

        for (int i = 1; i < following; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += following;
    }

    return true;
}

// Walks the document the way the framework's parser does, byte by byte on the ASCII structure
// characters. Whatever the parser would read differently from a plain well-formed reading is
// refused rather than imitated.
class StructureScan
{
public:
    StructureScan (const Byte* begin, const Byte* finish) noexcept : p (begin), end (finish) {}

    bool passes() noexcept
    {
        // Before the root: white space, comments and processing instructions (the declaration).
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>", 2))
                    return false;
            }
            else
                break;
        }

        // A document type could define entities, which the parser expands recursively.
        if (p == end || *p != '<' || startsWith ("<!"))
            return false;

        int depth = 0;

        if (! readStartTag (depth))
            return false;

        while (depth > 0)
        {
            if (p == end)
                return false; // unclosed elements: the parser gives up too

            if (*p == '&')
            {
                if (! readReference())
                    return false;
            }
            else if (*p != '<')
            {
                ++p; // text
            }
            else if (startsWith ("</"))
            {
                // The parser skips everything up to the next '>' as the end tag, whatever it names;
                // the check passes only one that names the open element.
                if (! readEndTag (depth))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>", 9))
                    return false;
            }
            else if (startsWith ("<!") || startsWith ("<?"))
            {
                return false; // the parser spins forever on an instruction followed by text
            }
            else if (! readStartTag (depth))
            {
                return false;
            }
        }

        // The parser never reads past the root; only white space and comments may follow it.
        for (;;)
        {
            skipSpace();

            if (p == end)
                return true;

            if (! startsWith ("<!--") || ! skipPast ("-->", 4))
                return false;
        }
    }

private:
    static bool isSpace (Byte c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    // Exactly the ASCII name characters of the parser; any other byte ends or refuses a name.
    static bool isNameChar (Byte c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static int digitValue (Byte c, int base) noexcept
    {
        int value = 99;

        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;

        return value < base ? value : -1;
    }

    bool startsWith (const char* literal) const noexcept
    {
        const auto length = std::strlen (literal);
        return static_cast<size_t> (end - p) >= length && std::memcmp (p, literal, length) == 0;
    }

    bool startsWithIgnoringCase (const char* literal) const noexcept
    {
        const auto length = std::strlen (literal);

        if (static_cast<size_t> (end - p) < length)
            return false;

        for (size_t i = 0; i < length; ++i)
        {
            const Byte c = p[i];
            const Byte lower = (c >= 'A' && c <= 'Z') ? static_cast<Byte> (c + 32) : c;

            if (lower != static_cast<Byte> (literal[i]))
                return false;
        }

        return true;
    }

    // Moves past the first occurrence of literal that begins at least `from` bytes ahead.
    bool skipPast (const char* literal, size_t from) noexcept
    {
        const auto length = std::strlen (literal);

        if (static_cast<size_t> (end - p) < from)
            return false;

        for (auto q = p + from; static_cast<size_t> (end - q) >= length; ++q)
        {
            if (std::memcmp (q, literal, length) == 0)
            {
                p = q + length;
                return true;
            }
        }

        p = end;
        return false;
    }

    void skipSpace() noexcept
    {
        while (p != end && isSpace (*p))
            ++p;
    }

    struct Name
    {
        const Byte* start = nullptr;
        size_t length = 0;

        bool operator== (const Name& other) const noexcept
        {
            return length == other.length && std::memcmp (start, other.start, length) == 0;
        }
    };

    bool readName (Name& name) noexcept
    {
        name.start = p;

        while (p != end && isNameChar (*p))
            ++p;

        name.length = static_cast<size_t> (p - name.start);
        return name.length > 0;
    }

    // At '&': only the five predefined entities and references to valid characters; anything
    // else the parser would look up in a document type or read on past the reference.
    bool readReference() noexcept
    {
        ++p;

        for (const auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWithIgnoringCase (name))
            {
                p += std::strlen (name);
                return true;
            }
        }

        if (p == end || *p != '#')
            return false;

        ++p;
        int base = 10, maxDigits = 12; // the parser's own limits
        if (p != end && (*p == 'x' || *p == 'X'))
        {
            base = 16;
            maxDigits = 8;
            ++p;
        }

        uint64_t code = 0;
        int digits = 0;

        for (; p != end && *p != ';'; ++p)
        {
            const int value = digitValue (*p, base);

            if (value < 0 || ++digits > maxDigits)
                return false;

            code = code * static_cast<uint64_t> (base) + static_cast<uint64_t> (value);
        }

        if (p == end || digits == 0)
            return false;

        ++p;
        return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    }

    // At '<' of a start tag: name, attributes with distinct names and quoted values, then '>' or
    // "/>".
    bool readStartTag (int& depth) noexcept
    {
        ++p;
        skipSpace(); // the parser allows a gap after '<'

        Name name;
        if (! readName (name) || depth == maxStateDepth)
            return false;

        openElements[depth++] = name;

        Name attributes[maxAttributesPerElement];
        int numAttributes = 0;

        for (;;)
        {
            skipSpace();

            if (startsWith ("/>"))
            {
                p += 2;
                --depth;
                return true;
            }

            if (startsWith (">"))
            {
                ++p;
                return true;
            }

            if (numAttributes == maxAttributesPerElement || ! readName (attributes[numAttributes]))
                return false;

            for (int i = 0; i < numAttributes; ++i)
                if (attributes[i] == attributes[numAttributes])
                    return false;

            ++numAttributes;

            skipSpace();
            if (! startsWith ("="))
                return false;

            ++p;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\''))
                return false;

            const Byte quote = *p++;
            int references = 0;

            while (p != end && *p != quote)
            {
                if (*p == '&')
                {
                    if (++references > maxReferencesPerValue || ! readReference())
                        return false;
                }
                else
                    ++p;
            }

            if (p == end)
                return false;

            ++p;
        }
    }

    // At "</": the name of the innermost open element, optional white space, then '>'.
    bool readEndTag (int& depth) noexcept
    {
        p += 2;

        Name name;
        if (! readName (name) || ! (name == openElements[depth - 1]))
            return false;

        skipSpace();
        if (! startsWith (">"))
            return false;

        ++p;
        --depth;
        return true;
    }

    const Byte* p;
    const Byte* const end;
    Name openElements[maxStateDepth];
};
} // namespace

bool isSafeStateText (const char* text, size_t numBytes) noexcept
{
    const auto* begin = reinterpret_cast<const Byte*> (text);
    const auto* zero = static_cast<const Byte*> (std::memchr (begin, 0, numBytes));
    const auto* end = zero != nullptr ? zero : begin + numBytes;

    return isValidUtf8 (begin, end) && StructureScan (begin, end).passes();
}

bool isSafeStateBlock (const void* data, int sizeInBytes) noexcept
{
    // The framework's envelope: more than 8 bytes, the magic, a positive length, and the text
    // cut to the bytes present; and no more bytes than any state of ours could need.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxStateBlockSize)
        return false;

    const auto* bytes = static_cast<const Byte*> (data);
    const auto readLittleEndian = [bytes] (int offset)
    {
        return static_cast<uint32_t> (bytes[offset]) | (static_cast<uint32_t> (bytes[offset + 1]) << 8)
             | (static_cast<uint32_t> (bytes[offset + 2]) << 16) | (static_cast<uint32_t> (bytes[offset + 3]) << 24);
    };

    if (readLittleEndian (0) != 0x21324356u)
        return false;

    const auto length = static_cast<int32_t> (readLittleEndian (4));

    if (length <= 0)
        return false;

    const auto available = sizeInBytes - 8;
    return isSafeStateText (reinterpret_cast<const char*> (bytes + 8),
                            static_cast<size_t> (length < available ? length : available));
}
