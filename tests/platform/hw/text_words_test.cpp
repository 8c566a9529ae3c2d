// The word splitter of the scenario and kernel-sources readers.
#include "platform/hw/text_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextWords, SplitsAtSpacesTabsAndCarriageReturns) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {" \t\r ", {}},
        {"one", {"one"}},
        {"Temp1 k10temp-pci-00c3 temp1", {"Temp1", "k10temp-pci-00c3", "temp1"}},
        {"  at\t\t2.5  fan1 3000\r", {"at", "2.5", "fan1", "3000"}},
        {"a\rb", {"a", "b"}},
        // Only those three separate: a newline or form feed is part of a word.
        {"a\nb c\fd", {"a\nb", "c\fd"}},
    };
    for (const auto& [line, expected] : cases) {
        const std::vector<std::string_view> words = SplitWords(line);
        EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()), expected) << '"' << line << '"';
    }
}

TEST(TextWords, WordsAreViewsIntoTheLine) {
    const std::string line = " chip  feature ";
    const std::vector<std::string_view> words = SplitWords(line);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].data(), line.data() + 1);
    EXPECT_EQ(words[1].data(), line.data() + 7);
}

}  // namespace
