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

// The images are shared with whoever asked for them: a registration of the
// same id replaces the entry, while a painter may still hold the old image.
struct IconEntry {
    // The pointer is kept, not a copy of the template, and is read at the first decode, so the
    // template must outlive its registration.
    const ICONTEMPLATE* tmpl = nullptr;
    // Images that decode to nothing stay in this list and are left out only when it is handed on.
    std::vector<std::shared_ptr<const gfx::Bitmap>> images;  // decoded lazily, one per template image
    // A flag of its own, so that a template without images is not decoded again at each lookup.
    bool decoded = false;
};

struct Resources {
    Mutex lock;
    std::map<Key, const DLGTEMPLATE*> dialogs GUARDED_BY(lock);
    std::map<Key, const MENUTEMPLATE*> menus GUARDED_BY(lock);
    std::map<Key, IconEntry> icons GUARDED_BY(lock);
    std::map<ULONG, std::shared_ptr<const gfx::Bitmap>> systemIcons GUARDED_BY(lock);
};

// The object is never deleted, so lookups made while static objects are being destroyed still find
// it.
Resources& R() {
    static auto* r = new Resources();
    return *r;
}

// The error icon: a red disc with a white cross.
gfx::Bitmap MakeHandIcon(int size) {
    gfx::Bitmap b(size, size, 0);
    // For size 32 both c and r are 15.5: with an even size the centre lies between the two middle
    // pixels, which keeps the disc symmetric. Pixels outside r keep the 0 they were filled with.
    const double c = (size - 1) / 2.0, r = size / 2.0 - 0.5;
    for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col) {
            double dx = col - c, dy = row - c, d = std::sqrt(dx * dx + dy * dy);
            if (d > r) continue;
            gfx::Pixel p = gfx::Opaque(d > r - 1.5 ? 0x800000 : 0xE00000);
            double arm = size * 0.09;
            // The two diagonals through the centre, each as wide as arm allows and cut off at 0.62
            // of the radius; for size 32 arm is 2.88 and the cross ends 9.61 pixels from the
            // centre.
            bool cross = (std::abs(dx - dy) < arm || std::abs(dx + dy) < arm) && d < r * 0.62;
            if (cross) p = gfx::Opaque(gfx::WHITE);
            b.Row(row)[col] = p;
        }
    return b;
}

}  // namespace

const DLGTEMPLATE* FindDialogResource(HMODULE hmod, ULONG id) {
    Resources& r = R();
    MutexLock g(r.lock);
    auto it = r.dialogs.find({hmod, id});
    return it == r.dialogs.end() ? nullptr : it->second;
}

const MENUTEMPLATE* FindMenuResource(HMODULE hmod, ULONG id) {
    Resources& r = R();
    MutexLock g(r.lock);
    auto it = r.menus.find({hmod, id});
    return it == r.menus.end() ? nullptr : it->second;
}

}  // namespace pm::core

using namespace pm;
using namespace pm::core;

// A later registration of the same module and id replaces the pointer; a null template then reads
// as not found.
void WinRegisterDialogResource(HMODULE hmod, ULONG id, const DLGTEMPLATE* tmpl) {
    Resources& r = R();
    MutexLock g(r.lock);
    r.dialogs[{hmod, id}] = tmpl;
}

void WinRegisterMenuResource(HMODULE hmod, ULONG id, const MENUTEMPLATE* tmpl) {
    Resources& r = R();
    MutexLock g(r.lock);
    r.menus[{hmod, id}] = tmpl;
}

// Storing a fresh entry also drops the images decoded from the earlier template, so the next
// lookup decodes the new one.
void WinRegisterIconResource(HMODULE hmod, ULONG id, const ICONTEMPLATE* tmpl) {
    IconEntry e;
    e.tmpl = tmpl;
    Resources& r = R();
    MutexLock g(r.lock);
    r.icons[{hmod, id}] = std::move(e);
}

HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idres) {
    // Any usable image will do, since IconBitmap picks the nearest width. The handle is the bare
    // id and does not carry the module.
    if (pm::IconBitmap(hmod, idres, 32)) return HPOINTER(idres);
    SetError(PMERR_RESOURCE_NOT_FOUND, "WinLoadPointer: no such icon resource");
    return NULLHANDLE;
}

namespace pm {

namespace {

// The images of a registered icon resource, decoded at the first use and
// shared with the caller; none when it is not registered.
std::vector<std::shared_ptr<const gfx::Bitmap>> DecodedIconLocked(Resources& r, HMODULE hmod, ULONG id)
    REQUIRES(r.lock) {
    auto it = r.icons.find({hmod, id});
    if (it == r.icons.end() || !it->second.tmpl) return {};
    IconEntry& e = it->second;
    if (!e.decoded) {
        for (const ICONIMAGE& im : e.tmpl->images)
            e.images.push_back(
                std::make_shared<const gfx::Bitmap>(gfx::BitmapFromIcon(im.cx, im.cy, im.masks, im.colour)));
        e.decoded = true;
    }
    // Copies of the shared pointers, so the caller can go on using the images after the lock is
    // released.
    std::vector<std::shared_ptr<const gfx::Bitmap>> out;
    for (const auto& b : e.images)
        if (!b->Empty()) out.push_back(b);
    return out;
}

}  // namespace

std::shared_ptr<const gfx::Bitmap> IconBitmap(HMODULE hmod, ULONG id, int size) {
    Resources& r = R();
    MutexLock g(r.lock);
    // Tested before the registered icons, so a registration under module 0 with this id is not
    // reached here. The cache key is the size asked for: size 5 is drawn as 8 by 8 but kept under
    // 5.
    if (hmod == 0 && id == SYSICON_HAND) {
        auto& icons = r.systemIcons;
        auto it = icons.find(ULONG(size));
        if (it == icons.end())
            it = icons.emplace(ULONG(size), std::make_shared<const gfx::Bitmap>(MakeHandIcon(std::max(size, 8)))).first;
        return it->second;
    }
    std::shared_ptr<const gfx::Bitmap> best;
    for (const auto& b : DecodedIconLocked(r, hmod, id)) {
        // Only widths are compared and nothing is scaled. With widths 16 and 48 and a size of 32
        // both are 16 away, and the strict comparison keeps the first.
        if (!best || std::abs(b->Width() - size) < std::abs(best->Width() - size)) best = b;
    }
    return best;
}

std::vector<std::shared_ptr<const gfx::Bitmap>> IconImages(HMODULE hmod, ULONG id) {
    Resources& r = R();
    MutexLock g(r.lock);
    return DecodedIconLocked(r, hmod, id);
}

ULONG ResourceIdFromText(std::string_view text) {
    if (text.size() < 2 || text[0] != '#') return 0;
    ULONG v = 0;
    auto [p, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), v);
    // The digits must reach the end of the text and fit a ULONG: "#12" gives 12, while "#12a", "#"
    // and a number too large give 0, the same answer as for text that is no id.
    if (ec != std::errc() || p != text.data() + text.size()) return 0;
    return v;
}

}  // namespace pm
