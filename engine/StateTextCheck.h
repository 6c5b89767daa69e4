#pragma once

#include <cstddef>

// JUCE 7.0.5's XML parser, which reads a restored state, hangs on a processing instruction inside
// an element that is followed by text, overflows the stack on deeply nested elements, reads past
// its buffer on invalid UTF-8 and takes time that grows with the square of an attribute value's
// references. It also reads some texts in its own way where a plain reading would differ (a
// repeated attribute, an end tag naming another element). These checks let through only texts
// that it reads safely, in linear time and as a plain reading would: valid UTF-8, elements nested
// at most maxStateDepth deep, each end tag naming its element, no attribute twice in an element,
// processing instructions only before the root element and nothing but comments after it, no
// document type, every character reference a valid character, and no tag or reference whose
// reading could put the parser out of step with the check. They are not a test of well-formed XML:
// texts such as <a b="<"/>, <1a/>, "]]>" in text or &#1; pass, since the parser reads them safely.
// Every document that the instrument writes, and any hand-edited one of the same shape, passes.
// Linear time, no recursion.

// Our own documents are two levels deep (the root and its PARAM elements), hold two attributes
// per element, no references, and take about 600 bytes: the limits below are far above them.
constexpr int maxStateDepth = 16;

// A state block larger than this is refused before anything of it is read.
constexpr int maxStateBlockSize = 64 * 1024;

// Each attribute's name is compared with those before it in its element, to find a repeated one.
constexpr int maxAttributesPerElement = 64;

// The parser copies an attribute value anew for each reference in it and each run of text after
// one.
constexpr int maxReferencesPerValue = 64;

// True for a state block of at most maxStateBlockSize bytes in the framework's envelope (magic
// "VC2!", text length, text) whose text passes; false for every other block.
bool isSafeStateBlock (const void* data, int sizeInBytes) noexcept;

// The text exactly as the framework hands it to the parser: numBytes bytes, ending earlier at a
// zero byte.
bool isSafeStateText (const char* text, size_t numBytes) noexcept;
