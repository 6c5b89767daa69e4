#pragma once

#include <cstddef>

// JUCE 7.0.5's XML parser, which reads a restored state, hangs on a processing instruction inside
// an element that is followed by text, overflows the stack on deeply nested elements and reads
// past its buffer on invalid UTF-8. These checks let only texts through that it reads safely:
// valid UTF-8, elements nested at most maxStateDepth deep, processing instructions only before
// the root element, no document type, every character reference a valid character, and no tag
// or reference whose reading could put the parser out of step with the check. Every document
// that the instrument writes, and any hand-edited one of the same shape, passes.
// Linear time, no recursion.

// Our own documents are two levels deep (the root and its PARAM elements).
constexpr int maxStateDepth = 16;

// True for a state block in the framework's envelope (magic "VC2!", text length, text) whose
// text passes; false for every other block, which the framework would not parse either.
bool isSafeStateBlock (const void* data, int sizeInBytes) noexcept;

// The text exactly as the framework hands it to the parser: numBytes bytes, ending earlier at a
// zero byte.
bool isSafeStateText (const char* text, size_t numBytes) noexcept;
