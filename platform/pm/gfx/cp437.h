#pragma once
// Code page 437, in which all window texts are kept, to and from Unicode.

#include <cstdint>
#include <string>
#include <string_view>

namespace gfx {

// The Unicode code point of a code page 437 byte (0xF8 is U+00B0 "°").
char32_t Cp437ToUnicode(uint8_t byte);
// The byte for a code point, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t cp);

std::string Cp437ToUtf8(std::string_view cp437);
// Characters without a code page 437 byte become '?'; bad UTF-8 bytes too.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace gfx
