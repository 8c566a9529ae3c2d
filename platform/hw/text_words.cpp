/*
 * Cuts a line into words in one forward pass without copying characters, so the line's storage
 * must outlive the result.
 */
#include "platform/hw/text_words.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        // Trailing blanks would otherwise add an empty word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}
