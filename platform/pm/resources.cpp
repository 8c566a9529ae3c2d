// Registered resources (dialog and menu templates, icons) and the window
// system's own icons.

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/pm/core.h"
#include "platform/pm/gfx/icon.h"
#include "platform/pm/resources_internal.h"

namespace pm::core {
namespace {

using Key = std::pair<HMODULE, ULONG>;

struct IconEntry {
    const ICONTEMPLATE* tmpl = nullptr;
    std::vector<gfx::Bitmap> images;  // decoded lazily, one per template image
    bool decoded = false;
};

struct Resources {
    std::mutex lock;
    std::map<Key, const DLGTEMPLATE*> dialogs;
    std::map<Key, const MENUTEMPLATE*> menus;
    std::map<Key, IconEntry> icons;
    std::map<ULONG, gfx::Bitmap> systemIcons;
};

Resources& R() {
    static auto* r = new Resources();
    return *r;
}

// The error icon: a red disc with a white cross.
gfx::Bitmap MakeHandIcon(int size) {
    gfx::Bitmap b(size, size, 0);
    const double c = (size - 1) / 2.0, r = size / 2.0 - 0.5;
    for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col) {
            double dx = col - c, dy = row - c, d = std::sqrt(dx * dx + dy * dy);
            if (d > r) continue;
            gfx::Pixel p = gfx::Opaque(d > r - 1.5 ? 0x800000 : 0xE00000);
            double arm = size * 0.09;
            bool cross = (std::abs(dx - dy) < arm || std::abs(dx + dy) < arm) && d < r * 0.62;
            if (cross) p = gfx::Opaque(gfx::WHITE);
            b.Row(row)[col] = p;
        }
    return b;
}

}  // namespace

const DLGTEMPLATE* FindDialogResource(HMODULE hmod, ULONG id) {
    std::lock_guard g(R().lock);
    auto it = R().dialogs.find({hmod, id});
    return it == R().dialogs.end() ? nullptr : it->second;
}

const MENUTEMPLATE* FindMenuResource(HMODULE hmod, ULONG id) {
    std::lock_guard g(R().lock);
    auto it = R().menus.find({hmod, id});
    return it == R().menus.end() ? nullptr : it->second;
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

void WinRegisterDialogResource(HMODULE hmod, ULONG id, const DLGTEMPLATE* tmpl) {
    std::lock_guard g(R().lock);
    R().dialogs[{hmod, id}] = tmpl;
}

void WinRegisterMenuResource(HMODULE hmod, ULONG id, const MENUTEMPLATE* tmpl) {
    std::lock_guard g(R().lock);
    R().menus[{hmod, id}] = tmpl;
}

void WinRegisterIconResource(HMODULE hmod, ULONG id, const ICONTEMPLATE* tmpl) {
    std::lock_guard g(R().lock);
    IconEntry e;
    e.tmpl = tmpl;
    R().icons[{hmod, id}] = std::move(e);
}

HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idres) {
    if (pm::IconBitmap(hmod, idres, 32)) return HPOINTER(idres);
    SetError(PMERR_RESOURCE_NOT_FOUND, "WinLoadPointer: no such icon resource");
    return NULLHANDLE;
}

namespace pm {

namespace {

// The images of a registered icon resource, decoded at the first use; none
// when it is not registered. Resource lock held.
std::vector<const gfx::Bitmap*> DecodedIconLocked(HMODULE hmod, ULONG id) {
    auto it = R().icons.find({hmod, id});
    if (it == R().icons.end() || !it->second.tmpl) return {};
    IconEntry& e = it->second;
    if (!e.decoded) {
        for (const ICONIMAGE& im : e.tmpl->images)
            e.images.push_back(gfx::BitmapFromIcon(im.cx, im.cy, im.masks, im.colour));
        e.decoded = true;
    }
    std::vector<const gfx::Bitmap*> out;
    for (const gfx::Bitmap& b : e.images)
        if (!b.Empty()) out.push_back(&b);
    return out;
}

}  // namespace

const gfx::Bitmap* IconBitmap(HMODULE hmod, ULONG id, int size) {
    std::lock_guard g(R().lock);
    if (hmod == 0 && id == SYSICON_HAND) {
        auto& icons = R().systemIcons;
        auto it = icons.find(ULONG(size));
        if (it == icons.end()) it = icons.emplace(ULONG(size), MakeHandIcon(std::max(size, 8))).first;
        return &it->second;
    }
    const gfx::Bitmap* best = nullptr;
    for (const gfx::Bitmap* b : DecodedIconLocked(hmod, id)) {
        if (!best || std::abs(b->Width() - size) < std::abs(best->Width() - size)) best = b;
    }
    return best;
}

std::vector<const gfx::Bitmap*> IconImages(HMODULE hmod, ULONG id) {
    std::lock_guard g(R().lock);
    return DecodedIconLocked(hmod, id);
}

ULONG ResourceIdFromText(std::string_view text) {
    if (text.size() < 2 || text[0] != '#') return 0;
    ULONG v = 0;
    auto [p, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return 0;
    return v;
}

}  // namespace pm
