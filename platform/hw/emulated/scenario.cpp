/*
 * Turns a scenario's text into an emulated board in three stages. The file is read up to a size
 * limit, a line parser collects the statements as timed steps of actions, and the actions are then
 * tried on a scratch board before the real one is made. The parser checks only the form of a
 * statement and the range of some numbers; whether the chosen board accepts an action is left to
 * the trial. Each action therefore carries its line number, so that a refusal there can still name
 * the line. A failure at any stage fills the error text and yields no board.
 */
#include "platform/hw/emulated/scenario.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/hw/regular_file.h"
#include "platform/hw/text_words.h"

namespace {

// The limit also keeps the conversion in At within range: 1e7 seconds are 1e10 ms, which fits
// easily in 64 bits.
constexpr double MAX_SECONDS = 1e7;  // about 115 days: far beyond any run

struct NamedBoard {
    const char* word;
    BoardKind kind;
};
// Words are compared whole and in this case only. The error text in Board lists them by hand, so a
// new kind has to be added in both places.
constexpr NamedBoard BOARDS[] = {{"winbond", BoardKind::WINBOND},
                                 {"via596", BoardKind::VIA596},
                                 {"via686", BoardKind::VIA686},
                                 {"winbond+via686", BoardKind::WINBOND_VIA686},
                                 {"none", BoardKind::NONE}};

struct NamedFault {
    const char* word;
    BoardFault fault;
};
// The word "none" is not in this table because it clears the faults instead of setting one; Fault
// handles it before searching here. The error text there repeats these words.
constexpr NamedFault FAULTS[] = {{"busy-stuck", BoardFault::BUSY_STUCK},
                                 {"pci-missing", BoardFault::PCI_MISSING},
                                 {"pci-find-fails", BoardFault::PCI_FIND_FAILS},
                                 {"pci-read-fails", BoardFault::PCI_READ_FAILS},
                                 {"pci-write-fails", BoardFault::PCI_WRITE_FAILS}};

// A word as it may appear in a message: printable, and not endless.
std::string Quote(std::string_view word) {
    std::string out = "\"";
    // The limit counts bytes of the word, not of the result: 40 unprintable bytes become 160
    // characters, four for each.
    for (size_t i = 0; i < word.size() && i < 40; ++i) {
        unsigned char ch = static_cast<unsigned char>(word[i]);
        if (ch >= 0x20 && ch < 0x7F) {
            out += static_cast<char>(ch);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", ch);
            out += buf;
        }
    }
    if (word.size() > 40) out += "...";
    return out + "\"";
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number: decimal digits, or 0x and hex digits (either case).
bool ParseInteger(std::string_view s, uint32_t& value) {
    uint64_t v = 0;
    // Only a lower-case "0x" with at least one digit after it counts as hex. A bare "0x" goes to
    // the decimal branch and fails there at the 'x'.
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x') {
        for (size_t i = 2; i < s.size(); ++i) {
            if (!IsHexDigit(s[i])) return false;
            char c = s[i];
            // Setting bit 0x20 folds upper case into lower: 'B' (0x42) becomes 'b' (0x62), which
            // gives 1 + 10 = 11.
            int d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
            v = v * 16 + d;
            // Testing after every digit keeps v below 2^32 before the next multiplication, so the
            // 64-bit sum cannot wrap however long the word is.
            if (v > 0xFFFFFFFFu) return false;
        }
    } else {
        if (s.empty()) return false;
        for (char c : s) {
            if (!IsDigit(c)) return false;
            v = v * 10 + (c - '0');
            if (v > 0xFFFFFFFFu) return false;
        }
    }
    value = static_cast<uint32_t>(v);
    return true;
}

// A real number: an optional minus, digits with an optional fraction, or a hex whole number.
bool ParseReal(std::string_view s, double& value) {
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    uint32_t whole = 0;
    // Whole numbers take this way, hex included, so "-0x10" gives -16. A word that fails here can
    // still be a decimal fraction.
    if (ParseInteger(s, whole)) {
        value = negative ? -double(whole) : double(whole);
        return true;
    }
    size_t dot = s.find('.');
    // A digit is needed on both sides of the point: "5." and ".5" are refused, "0.5" is accepted.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == s.size()) return false;
    std::string_view ip = s.substr(0, dot), fp = s.substr(dot + 1);
    if (ip.size() > 9 || fp.size() > 9) return false;
    for (char c : ip)
        if (!IsDigit(c)) return false;
    for (char c : fp)
        if (!IsDigit(c)) return false;
    // The checks above leave only digits and one point, so no exponent, "inf" or second sign
    // reaches strtod. The copy supplies the terminating null that a string_view does not promise.
    value = std::strtod(std::string(s).c_str(), nullptr);
    if (negative) value = -value;
    return true;
}

// Carries the state from line to line: the current line number for messages and whether the board
// is known. It keeps references to the file name and the scenario, so both must outlive it. Line
// is called for each line in order, then Finish once.
class Parser {
public:
    Parser(const std::string& file, Scenario& s, std::string* error) : file_(file), s_(s), error_(error) {}

    bool Line(int number, std::string_view text) {
        line_ = number;
        size_t hash = text.find('#');
        // The comment sign cuts the line wherever it stands, even inside a word: "Fan1 3000#x"
        // reads as "Fan1 3000".
        if (hash != std::string_view::npos) text = text.substr(0, hash);
        std::vector<std::string_view> w = SplitWords(text);
        if (w.empty()) return true;
        // Board pushes the first step, and Add and At use steps.back(). Refusing every other
        // statement until then keeps them from touching an empty list.
        if (!haveBoard_) {
            if (w[0] != "board") return Fail("the first statement must be \"board\" and the board's kind");
            return Board(w);
        }
        if (w[0] == "board") return Fail("the board is already given");
        if (w[0] == "jitter") return Jitter(w);
        if (w[0] == "winbond") return Winbond(w);
        if (w[0] == "via") return Raw(w, BoardAction::VIA_RAW, "via OFFSET VALUE");
        if (w[0] == "pci") return Raw(w, BoardAction::PCI_RAW, "pci REGISTER WORD");
        if (w[0] == "fault") return Fault(w);
        if (w[0] == "at") return At(w);
        for (int c = 0; c < BOARD_CHANNELS; ++c)
            if (w[0] == BOARD_CHANNEL_LABELS[c]) return Physical(w, static_cast<BoardChannel>(c));
        return Fail("unknown statement " + Quote(w[0]));
    }

    bool Finish(int lines) {
        if (haveBoard_) return true;
        // The complaint points at the last line, since only there is it certain that no board
        // statement follows.
        line_ = lines > 0 ? lines : 1;
        return Fail("no \"board\" statement");
    }

private:
    bool Fail(const std::string& what) {
        *error_ = file_ + ":" + std::to_string(line_) + ": " + what;
        return false;
    }
    // The count n includes the statement's own word, so w[n] is the first word too many and the
    // one the message quotes.
    bool Count(const std::vector<std::string_view>& w, size_t n, const char* form) {
        if (w.size() == n) return true;
        if (w.size() < n) return Fail(std::string("incomplete statement: ") + form);
        return Fail("unexpected " + Quote(w[n]) + " after " + form);
    }
    void Add(const BoardAction& a) { s_.steps.back().actions.emplace_back(line_, a); }

    bool Board(const std::vector<std::string_view>& w) {
        if (!Count(w, 2, "board KIND")) return false;
        for (const NamedBoard& b : BOARDS) {
            if (w[1] == b.word) {
                s_.board = b.kind;
                haveBoard_ = true;
                // This step keeps its default time of 0 ms and takes everything that stands before
                // the first later "at".
                s_.steps.push_back(BoardStep{});
                return true;
            }
        }
        return Fail("unknown board " + Quote(w[1]) + " (winbond, via596, via686, winbond+via686 or none)");
    }
    bool Jitter(const std::vector<std::string_view>& w) {
        if (!Count(w, 2, "jitter on|off")) return false;
        if (w[1] != "on" && w[1] != "off") return Fail("jitter is \"on\" or \"off\", not " + Quote(w[1]));
        BoardAction a;
        a.kind = BoardAction::JITTER;
        a.on = w[1] == "on";
        Add(a);
        return true;
    }
    bool Physical(const std::vector<std::string_view>& w, BoardChannel c) {
        if (!Count(w, 2, "LABEL VALUE")) return false;
        BoardAction a;
        a.channel = c;
        // The word is accepted here for every channel; the parser does not tell fans from voltages
        // or temperatures.
        if (w[1] == "stalled") {
            a.kind = BoardAction::STALLED;
        } else if (ParseReal(w[1], a.physical)) {
            a.kind = BoardAction::PHYSICAL;
        } else {
            return Fail("not a number: " + Quote(w[1]));
        }
        Add(a);
        return true;
    }
    bool Winbond(const std::vector<std::string_view>& w) {
        if (!Count(w, 3, "winbond [BANK:]REGISTER VALUE")) return false;
        BoardAction a;
        a.kind = BoardAction::WINBOND_RAW;
        std::string_view reg = w[1];
        size_t colon = reg.find(':');
        // Without a colon the bank stays 0 and the whole word is the register.
        if (colon != std::string_view::npos) {
            uint32_t bank = 0;
            if (!ParseInteger(reg.substr(0, colon), bank) || bank > 2)
                return Fail("the bank is 0, 1 or 2, not " + Quote(reg.substr(0, colon)));
            a.bank = static_cast<int>(bank);
            reg = reg.substr(colon + 1);
        }
        uint32_t r = 0;
        if (!ParseInteger(reg, r)) return Fail("not a register number: " + Quote(reg));
        if (!ParseInteger(w[2], a.value)) return Fail("not a whole number: " + Quote(w[2]));
        // Clamping, not cutting to 16 bits, keeps a number that is too large from turning into
        // another register: 0x10005 would otherwise become register 5.
        a.reg = static_cast<uint16_t>(r > 0xFFFF ? 0xFFFF : r);
        Add(a);
        return true;
    }
    bool Raw(const std::vector<std::string_view>& w, BoardAction::Kind kind, const char* form) {
        if (!Count(w, 3, form)) return false;
        BoardAction a;
        a.kind = kind;
        uint32_t r = 0;
        if (!ParseInteger(w[1], r)) return Fail("not a register number: " + Quote(w[1]));
        if (!ParseInteger(w[2], a.value)) return Fail("not a whole number: " + Quote(w[2]));
        // Clamped for the same reason as in Winbond.
        a.reg = static_cast<uint16_t>(r > 0xFFFF ? 0xFFFF : r);
        Add(a);
        return true;
    }
    bool Fault(const std::vector<std::string_view>& w) {
        if (!Count(w, 2, "fault KIND")) return false;
        BoardAction a;
        if (w[1] == "none") {
            a.kind = BoardAction::CLEAR_FAULTS;
            Add(a);
            return true;
        }
        for (const NamedFault& f : FAULTS) {
            if (w[1] == f.word) {
                a.kind = BoardAction::SET_FAULT;
                a.fault = f.fault;
                Add(a);
                return true;
            }
        }
        return Fail("unknown fault " + Quote(w[1]) +
                    " (busy-stuck, pci-missing, pci-find-fails, pci-read-fails, pci-write-fails or none)");
    }
    bool At(const std::vector<std::string_view>& w) {
        if (!Count(w, 2, "at SECONDS")) return false;
        double seconds = 0;
        if (!ParseReal(w[1], seconds) || seconds < 0 || seconds > MAX_SECONDS)
            return Fail("not a time in seconds: " + Quote(w[1]));
        // Rounding to the nearest millisecond absorbs the small error of a binary fraction: 2.5
        // gives 2500 and 0.0016 gives 2.
        uint64_t ms = static_cast<uint64_t>(std::llround(seconds * 1000));
        if (ms < s_.steps.back().atMs) return Fail("time goes backwards: " + Quote(w[1]) + " comes after a later time");
        // A repeated time adds to the step already open, so the times of the steps strictly
        // increase and "at 0" at the start stays in the first step.
        if (ms != s_.steps.back().atMs) {
            BoardStep step;
            step.atMs = ms;
            s_.steps.push_back(step);
        }
        return true;
    }

    const std::string& file_;
    Scenario& s_;
    std::string* error_;
    int line_ = 0;
    bool haveBoard_ = false;
};

std::string LineTooLong(const std::string& file, int number) {
    return file + ":" + std::to_string(number) + ": the line is longer than " + std::to_string(SCENARIO_MAX_LINE) +
           " characters";
}

}  // namespace

bool ParseScenario(std::string_view text, const std::string& file, Scenario& scenario, std::string* error) {
    // Filled locally and moved out only at the end, so a failed parse leaves the caller's scenario
    // as it was.
    Scenario s;
    s.file = file;
    Parser parser(file, s, error);
    int number = 0;
    size_t pos = 0;
    for (;;) {
        ++number;
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (line.size() > SCENARIO_MAX_LINE) {
            *error = LineTooLong(file, number);
            return false;
        }
        if (!parser.Line(number, line)) return false;
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    if (!parser.Finish(number)) return false;
    scenario = std::move(s);
    return true;
}

std::shared_ptr<EmulatedBoard> BuildScenarioBoard(const Scenario& scenario, EmulatedBoard::Clock clock,
                                                  std::string* error) {
    // The clock stands still and no timeline is set; the loop itself applies the steps one after
    // another, so each action meets the state the earlier ones left.
    EmulatedBoard scratch(scenario.board, [] { return uint64_t{0}; });
    for (const BoardStep& step : scenario.steps) {
        for (const auto& [line, action] : step.actions) {
            std::string what;
            if (!scratch.Apply(action, &what)) {
                *error = scenario.file + ":" + std::to_string(line) + ": " + what;
                return nullptr;
            }
        }
    }
    auto board = std::make_shared<EmulatedBoard>(scenario.board, std::move(clock));
    std::vector<BoardStep> later;
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        // Parsed scenarios have only their first step at 0 ms; the second test covers a Scenario
        // filled in by other means.
        if (i == 0 || scenario.steps[i].atMs == 0) {
            for (const auto& entry : scenario.steps[i].actions) {
                // The same actions in the same order have just succeeded on a scratch board of the
                // same kind, so no error is expected here.
                std::string ignored;
                board->Apply(entry.second, &ignored);
            }
        } else {
            later.push_back(scenario.steps[i]);
        }
    }
    board->SetTimeline(std::move(later));
    return board;
}

std::shared_ptr<EmulatedBoard> LoadScenarioBoard(const std::string& path, EmulatedBoard::Clock clock,
                                                 std::string* error) {
    // Opened without blocking and only as a regular file: a FIFO or a device
    // named as the scenario must neither hang the start nor be read forever.
    FileOpenStatus opened = FileOpenStatus::FAILED;
    std::string why;
    const int fd = OpenRegularFile(path, &opened, &why);
    if (fd < 0) {
        *error = path + ":0: " + (opened == FileOpenStatus::NOT_REGULAR ? "cannot read" : "cannot open") +
                 " the scenario (" + why + ")";
        return nullptr;
    }
    // One byte more than a scenario may hold tells a file that is too large
    // without reading all of it.
    std::string text(SCENARIO_MAX_SIZE + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        // A read may deliver less than asked, so the loop goes on until the buffer is full or the
        // file ends.
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = path + ":0: cannot read the scenario (" + std::strerror(errno) + ")";
            ::close(fd);
            return nullptr;
        }
        // The loop condition means at least one byte was asked for, so zero can only mean the end
        // of the file.
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    text.resize(got);
    if (text.size() > SCENARIO_MAX_SIZE) {
        // The first line too long is the first thing wrong; else the size.
        int number = 1;
        size_t start = 0;
        // A character at distance 1024 from the start of its line is the 1025th, so a line of
        // exactly 1024 passes, as it does in ParseScenario.
        for (size_t i = 0; i < SCENARIO_MAX_SIZE; ++i) {
            if (text[i] == '\n') {
                ++number;
                start = i + 1;
            } else if (i - start >= SCENARIO_MAX_LINE) {
                *error = LineTooLong(path, number);
                return nullptr;
            }
        }
        *error = path + ":" + std::to_string(number) + ": the scenario is larger than " +
                 std::to_string(SCENARIO_MAX_SIZE) + " bytes";
        return nullptr;
    }
    Scenario scenario;
    if (!ParseScenario(text, path, scenario, error)) return nullptr;
    return BuildScenarioBoard(scenario, std::move(clock), error);
}
