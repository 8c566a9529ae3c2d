// The recent course of each of the twelve readings: a fixed ring of values
// per slot (ten minutes at the shortest refresh), the lowest and highest
// reading since the slot's source was set, and where the reading comes from.
// The monitor thread records; the user-interface thread reads for the tips.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pm/pm.h"

inline constexpr int HISTORY_SLOTS = 12;
// Ten minutes at the shortest refresh interval (1 s).
inline constexpr int HISTORY_POINTS = 600;
inline constexpr int HISTORY_SPAN_MS = 10 * 60 * 1000;

// Slots in the order of the kernel's slots: the six voltages, the three
// fans, the three temperatures. -1 for a control that is no channel's box.
int HistorySlotOfControl(USHORT controlId);
USHORT ControlOfHistorySlot(int slot);
// The slot's name as the window shows it: "VCore", "+3.3V", ..., "Fan1", "Temp3".
const char* HistorySlotName(int slot);

// The numeric value of a reading's text ("+3.30 V" 3.3, "2250 rpm" 2250,
// "45 \xF8C" 45); not finite for "n/a" or a text without a number.
float ReadingTextValue(const std::string& text);

struct HistoryView {
    std::string name;           // "Temp1"
    std::string source;         // "k10temp Tctl", "Winbond-class VCore", "none"
    std::string origin;         // "chosen", "labelled", "automatic" or empty
    std::string lowest;         // the reading's text at its lowest, empty before any
    std::string highest;        // and at its highest
    std::vector<float> recent;  // oldest first; not finite where n/a
};

class ReadingHistory {
public:
    // Adds one reading (its text as shown) to the slot.
    void Record(int slot, const std::string& text);
    // Sets where the slot's reading comes from; a change of source starts
    // the slot's course and range anew.
    void SetSource(int slot, const std::string& source, const std::string& origin);
    // The slot's name, source, range, and its last `points` values.
    HistoryView View(int slot, size_t points) const;
    void Clear();

private:
    struct Slot {
        std::array<float, HISTORY_POINTS> values{};
        size_t count = 0;  // values held, at most HISTORY_POINTS
        size_t next = 0;   // where the next value goes
        float low = 0, high = 0;
        std::string lowText, highText;
        std::string source, origin;
    };
    mutable std::mutex m_;
    std::array<Slot, HISTORY_SLOTS> slots_;
};

// The program's history, recorded by the refresh cycle.
extern ReadingHistory readingHistory;

// The number of points that span ten minutes at a refresh interval (ms).
size_t HistoryPointsFor(unsigned refreshMs);
