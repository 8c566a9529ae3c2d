/*
 * Turns each reading's text into a number and keeps it in a ring per slot, together with the texts
 * of the slot's lowest and highest reading. Record, SetSource, View and Clear take the same mutex,
 * so a view is a consistent copy that its caller can use without the lock. The free functions map
 * control ids to slots and back, and turn a refresh interval into a number of points to ask View
 * for.
 */
#include "monitor/reading_history.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "resources/resource_ids.h"

ReadingHistory readingHistory;

namespace {

constexpr const char* SLOT_NAMES[HISTORY_SLOTS] = {
    "VCore", "+3.3V", "+5V", "-5V", "+12V", "-12V", "Fan1", "Fan2", "Fan3", "Temp1", "Temp2", "Temp3",
};

}  // namespace

// Slots 0 to 5 are voltages, 6 to 8 fans, 9 to 11 temperatures: CHK_FAN1 + 1 gives 7. This needs
// consecutive control ids within each group.
int HistorySlotOfControl(USHORT id) {
    if (id >= CHK_VCORE && id <= CHK_M12V) return id - CHK_VCORE;
    if (id >= CHK_FAN1 && id <= CHK_FAN3) return 6 + (id - CHK_FAN1);
    if (id >= CHK_TEMP1 && id <= CHK_TEMP3) return 9 + (id - CHK_TEMP1);
    return -1;
}

// The channel helpers count from 1, so slot 7 becomes fan 2 and slot 10 temperature 2. The slot is
// not range-checked here; callers pass 0 to 11.
USHORT ControlOfHistorySlot(int slot) {
    if (slot < 6) return VoltageControl(slot + 1);
    if (slot < 9) return FanControl(slot - 5);
    return TemperatureControl(slot - 8);
}

const char* HistorySlotName(int slot) { return slot >= 0 && slot < HISTORY_SLOTS ? SLOT_NAMES[slot] : ""; }

float ReadingTextValue(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // strtod leaves end at begin when it finds no number, as in "n/a"; the second test turns a
    // parsed infinity into NaN as well.
    if (end == begin || !std::isfinite(v)) return std::nanf("");
    return float(v);
}

void ReadingHistory::Record(int slot, const std::string& text) {
    if (slot < 0 || slot >= HISTORY_SLOTS) return;
    const float v = ReadingTextValue(text);
    std::lock_guard g(m_);
    Slot& s = slots_[size_t(slot)];
    s.values[s.next] = v;
    s.next = (s.next + 1) % HISTORY_POINTS;
    s.count = std::min<size_t>(s.count + 1, HISTORY_POINTS);
    // A missing reading keeps its place in the ring as a gap, but must not become the first low or
    // high.
    if (!std::isfinite(v)) return;
    // An empty text means no range yet, so the initial 0 in low is never compared with a reading.
    if (s.lowText.empty() || v < s.low) {
        s.low = v;
        s.lowText = text;
    }
    if (s.highText.empty() || v > s.high) {
        s.high = v;
        s.highText = text;
    }
}

void ReadingHistory::SetSource(int slot, const std::string& source, const std::string& origin) {
    if (slot < 0 || slot >= HISTORY_SLOTS) return;
    std::lock_guard g(m_);
    Slot& s = slots_[size_t(slot)];
    if (s.source == source && s.origin == origin) return;
    const bool sameFeature = s.source == source;
    s.source = source;
    s.origin = origin;
    // A new origin for the same source keeps the course and range.
    if (sameFeature) return;
    s.count = s.next = 0;
    s.lowText.clear();
    s.highText.clear();
}

HistoryView ReadingHistory::View(int slot, size_t points) const {
    HistoryView view;
    if (slot < 0 || slot >= HISTORY_SLOTS) return view;
    view.name = SLOT_NAMES[slot];
    std::lock_guard g(m_);
    const Slot& s = slots_[size_t(slot)];
    view.source = s.source;
    view.origin = s.origin;
    view.lowest = s.lowText;
    view.highest = s.highText;
    const size_t n = std::min(points, s.count);
    view.recent.reserve(n);
    // Starts n places behind next, wrapping: with next 3 and n 5 it reads 598, 599, 0, 1, 2.
    // Adding HISTORY_POINTS first keeps the unsigned difference from going below zero.
    for (size_t i = 0; i < n; ++i) view.recent.push_back(s.values[(s.next + HISTORY_POINTS - n + i) % HISTORY_POINTS]);
    return view;
}

void ReadingHistory::Clear() {
    std::lock_guard g(m_);
    for (Slot& s : slots_) s = Slot{};
}

size_t HistoryPointsFor(unsigned refreshMs) {
    // An interval of 0 counts as 1 ms, which avoids a division by zero. 5000 ms gives 120 points.
    const unsigned period = std::max(refreshMs, 1u);
    return std::clamp<size_t>(size_t(HISTORY_SPAN_MS / period), 2, HISTORY_POINTS);
}
