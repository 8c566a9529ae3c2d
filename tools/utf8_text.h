// Text from outside (labels from sensors.conf, chip names) made safe for
// outputs that must be UTF-8.
#pragma once

#include <string>
#include <string_view>

// text with every byte that does not belong to a well-formed UTF-8 sequence
// (stray continuation bytes, overlong forms, surrogates, code points above
// U+10FFFF, cut sequences) replaced by U+FFFD, one per byte.
std::string ValidUtf8(std::string_view text);
