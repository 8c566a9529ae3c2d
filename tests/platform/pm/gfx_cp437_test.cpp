/*
 * Checks the conversion between code page 437 and Unicode in both directions, first for single
 * characters and then for whole strings in UTF-8. Known pairs pin down the table, and a pass over
 * all 256 bytes shows that no two share a code. Input without a counterpart gives -1 for a
 * character and a question mark in a string.
 */
#include <gtest/gtest.h>

#include "platform/pm/gfx/cp437.h"

namespace gfx {
namespace {

TEST(GfxCp437, KnownBytes) {
    struct Case {
        uint8_t byte;
        char32_t cp;
    };
    for (Case k : {Case{'A', U'A'}, Case{'\n', U'\n'}, Case{0x80, U'Ç'}, Case{0x81, U'ü'}, Case{0x9E, U'₧'},
                   Case{0xB0, U'░'}, Case{0xC4, U'─'}, Case{0xDB, U'█'}, Case{0xE1, U'ß'}, Case{0xE6, U'µ'},
                   Case{0xF1, U'±'}, Case{0xF8, U'°'}, Case{0xFD, U'²'}, Case{0xFF, U'\u00A0'}}) {
        EXPECT_EQ(Cp437ToUnicode(k.byte), k.cp) << int(k.byte);
        EXPECT_EQ(UnicodeToCp437(k.cp), int(k.byte)) << int(k.byte);
    }
    EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

TEST(GfxCp437, DegreeSignConvertsToUtf8) {
    // The literal is split because a hex escape would otherwise swallow the F as another digit.
    EXPECT_EQ(Cp437ToUtf8("176 \xF8"
                          "F"),
              "176 \u00B0F");
    EXPECT_EQ(Cp437ToUtf8("+12.10 V"), "+12.10 V");
    // The explicit length carries the zero byte along.
    EXPECT_EQ(Cp437ToUtf8(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

TEST(GfxCp437, EveryByteRoundTripsAndCodesAreDistinct) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    std::string utf8 = Cp437ToUtf8(all);
    EXPECT_EQ(Utf8ToCp437(utf8), all);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(uint8_t(i))), i);
}

TEST(GfxCp437, BadOrUnmappedUtf8BecomesQuestionMark) {
    EXPECT_EQ(Utf8ToCp437("x\xFFy"), "x?y");
    EXPECT_EQ(Utf8ToCp437("\xE2\x82"), "?");      // truncated sequence
    EXPECT_EQ(Utf8ToCp437("\xC0\xAF"), "??");     // overlong form
    EXPECT_EQ(Utf8ToCp437("\xE2\x82\xAC"), "?");  // euro sign has no byte
    EXPECT_EQ(Utf8ToCp437("\xC2\xB0"
                          "C"),
              "\xF8"
              "C");
}

}  // namespace
}  // namespace gfx
