/*
 * Carries source choices and listing requests between threads through variables under one mutex. A
 * request is stored first and a cycle asked for afterwards; ServeSourceRequests takes what is
 * stored, applies choices before it builds a listing, and posts a message when the result is
 * ready. The notified window then fetches its copy with TakeSourcesListing.
 */
#include "monitor/source_requests.h"

#include <mutex>
#include <optional>

#include "monitor/monitor_cycle.h"
#include "monitor/reading_text.h"
#include "platform/hw/hardware.h"

namespace {

std::mutex requestMutex;
// Holds one request: choices made before the last ones were served replace them.
std::optional<KernelSlotChoices> pendingChoices;
HWND listingFor = NULLHANDLE;
SourcesListing listing;

}  // namespace

SourcesListing ListSources() {
    SourcesListing out;
    out.kind = chipKind;
    out.choices = CurrentKernelSlotChoices();
    if (chipKind != CHIP_KERNEL) return out;
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s) {
        if (const SlotSource* source = SelectedSlotSource(KERNEL_SLOT_NAMES[s])) out.slots[size_t(s)] = *source;
        // The origin is set even when the slot has no source.
        out.slots[size_t(s)].origin = SelectedSlotOrigin(KERNEL_SLOT_NAMES[s]);
    }
    if (KernelSensors* sensors = ActiveKernelSensors()) {
        for (const KernelFeature& f : sensors->Features()) {
            KernelFeatureReading r{f.chip, f.name, f.label, f.type, false, 0};
            // A faulted feature is still listed, but not read.
            r.readable = !f.faulted && sensors->Read(f.handle, r.value);
            out.features.push_back(std::move(r));
        }
    }
    return out;
}

void RequestSourcesListing(HWND notify) {
    {
        std::lock_guard g(requestMutex);
        listingFor = notify;
    }
    // If a cycle is already running this has no effect, but the stored request stays until
    // ServeSourceRequests next runs.
    RequestCycle();
}

SourcesListing TakeSourcesListing() {
    std::lock_guard g(requestMutex);
    return listing;
}

void RequestKernelChoices(const KernelSlotChoices& choices) {
    {
        std::lock_guard g(requestMutex);
        pendingChoices = choices;
    }
    RequestCycle();
}

bool ServeSourceRequests() {
    std::optional<KernelSlotChoices> choices;
    HWND notify = NULLHANDLE;
    {
        std::lock_guard g(requestMutex);
        // Swapping with an empty optional takes and clears the request in one step, so it is
        // served once.
        choices.swap(pendingChoices);
        notify = listingFor;
        listingFor = NULLHANDLE;
    }
    bool changed = false;
    if (choices) {
        SetKernelSlotChoices(*choices);
        if (chipKind == CHIP_KERNEL) {
            // Detection comes first because BeginBaseline reads a snapshot at once, which must
            // come from the new sources.
            DetectKernelSensors();
            // The alarms judge the new sources against a baseline of their own.
            BeginBaseline();
            changed = true;
            WinPostMsg(mainDialogWindow.load(std::memory_order_relaxed), WM_SOURCES_APPLIED, MPVOID, MPVOID);
        }
    }
    if (notify) {
        // Built outside the lock, so that reading the sensors does not hold up a thread that
        // places a request or takes a listing.
        SourcesListing fresh = ListSources();
        {
            std::lock_guard g(requestMutex);
            listing = std::move(fresh);
        }
        // Posted after the listing is stored, so the window finds the fresh one.
        WinPostMsg(notify, WM_SOURCES_LISTED, MPVOID, MPVOID);
    }
    return changed;
}
