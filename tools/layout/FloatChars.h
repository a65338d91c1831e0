#pragma once
// A finite float to and from its shortest decimal text: the one part of the float texts whose
// means differ between builds. The C++ library's own conversions do it where the library has
// them; the web build's library has none, and there the same texts come from printf's and
// strtof's correctly rounded conversions, searched for the shortest.
#include <string>
#include <string_view>

namespace layout {

// The shortest decimal that reads back to the same bits, as std::to_chars writes it: fixed or
// with an exponent, whichever is shorter, fixed on a tie ("0.1", "1e-45", "123456790", "-0").
std::string ShortestDecimal(float value);

// Reads a decimal as std::from_chars does (an optional "-", digits with an optional point, an
// optional exponent; the whole text); false when it is none, or it names no finite float (too
// large, or so small that it would read as zero).
bool ReadDecimal(std::string_view text, float& value);

// The same two by printf and strtof alone: what the build without the library's conversions
// uses, and what its tests hold against the library's.
std::string SearchedShortestDecimal(float value);
bool ScannedDecimal(std::string_view text, float& value);

}  // namespace layout
