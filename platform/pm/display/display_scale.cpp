// The scale chain and Display::Scale, which runs it once per display.

#include "platform/pm/display/display_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pm/display/display.h"

namespace pm {

namespace {

// Picks the factor for pixel sizes from the environment, the display and its dpi reports.
// Display::Scale gathers the sources, ChooseScale takes the first usable one, and Number and
// ScaleForDpi check and convert the values. The result is kept in chosenScale_, where 0 means not
// chosen yet, so later calls return it without asking the sources again.
constexpr float MAX_SCALE = 8.0f;

// The whole text as a number, or nothing.
std::optional<float> Number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // strtof needs a terminated string, which a string_view does not promise.
    const std::string s(text);
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // Rejects trailing text such as "1.5x", and also "inf" and "nan", which strtof accepts.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

float ScaleForDpi(float dpi) {
    // Written as a negated range so that NaN, which fails both comparisons, gives 1 too.
    if (!(dpi >= 48.0f && dpi <= 480.0f)) return 1.0f;
    // Adding 0.5 before the cut to int rounds to the nearest quarter: 120 dpi gives 5.5, cut to 5,
    // so 1.25; 100 dpi gives 4.67, cut to 4, so 1.
    float scale = float(int(dpi / 96.0f * 4.0f + 0.5f)) / 4.0f;
    return scale < 1.0f ? 1.0f : scale;
}

std::optional<float> DpiFromResources(std::string_view resources) {
    constexpr std::string_view NAME = "Xft.dpi:";
    std::optional<float> found;
    while (!resources.empty()) {
        const size_t eol = resources.find('\n');
        std::string_view line = resources.substr(0, eol);
        resources = eol == std::string_view::npos ? std::string_view() : resources.substr(eol + 1);
        if (line.substr(0, NAME.size()) != NAME) continue;
        // The last entry of a name wins, as in the resource manager.
        const std::optional<float> v = Number(line.substr(NAME.size()));
        // A bad last entry also clears a good earlier one.
        found = v && *v > 0.0f ? v : std::nullopt;
    }
    return found;
}

ScaleChoice ChooseScale(const ScaleSources& s) {
    ScaleChoice c;
    if (s.torvisScale && *s.torvisScale) {
        const std::optional<float> v = Number(s.torvisScale);
        if (v && *v >= 1.0f && *v <= MAX_SCALE) return {*v, "TORVIS_SCALE", false};
        // The flag stays in c while the sources below still decide the scale.
        c.badTorvisScale = true;
    }
    if (s.own > 0.0f) {
        // The display's value is clamped, 0.5 to 1 and 10 to 8, whereas an environment value out
        // of range is skipped.
        c.scale = std::min(std::max(s.own, 1.0f), MAX_SCALE);
        c.source = "display";
        return c;
    }
    if (s.gdkScale && *s.gdkScale) {
        const std::optional<float> v = Number(s.gdkScale);
        if (v && *v >= 1.0f && *v <= MAX_SCALE && *v == std::floor(*v)) {
            c.scale = *v;
            c.source = "GDK_SCALE";
            return c;
        }
    }
    if (s.desktopDpi > 0.0f) {
        c.scale = ScaleForDpi(s.desktopDpi);
        c.source = "Xft.dpi";
        return c;
    }
    if (s.physicalDpi > 0.0f) {
        c.scale = ScaleForDpi(s.physicalDpi);
        c.source = "screen size";
    }
    return c;
}

float Display::Scale() const {
    float scale = chosenScale_.load(std::memory_order_relaxed);
    if (scale > 0.0f) return scale;
    ScaleSources sources;
    sources.torvisScale = std::getenv("TORVIS_SCALE");
    sources.own = OwnScale();
    sources.gdkScale = std::getenv("GDK_SCALE");
    sources.desktopDpi = DesktopDpi();
    sources.physicalDpi = PhysicalDpi();
    const ScaleChoice choice = ChooseScale(sources);
    // Two threads asking first compute the same value; only one tells.
    float expected = 0.0f;
    // The exchange succeeds for one thread, which alone prints the warning; the others return the
    // value it stored.
    if (chosenScale_.compare_exchange_strong(expected, choice.scale, std::memory_order_relaxed) &&
        choice.badTorvisScale) {
        std::fprintf(stderr, "torvis: TORVIS_SCALE=%s is not a scale from 1 to %g; it is ignored\n",
                     sources.torvisScale, double(MAX_SCALE));
    }
    return chosenScale_.load(std::memory_order_relaxed);
}

}  // namespace pm
