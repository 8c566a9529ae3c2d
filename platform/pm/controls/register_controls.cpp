// Registers the built-in control classes when the window system starts.
#include "platform/pm/controls/button.h"
#include "platform/pm/controls/minmax.h"
#include "platform/pm/controls/scrollbar.h"
#include "platform/pm/controls/static_control.h"
#include "platform/pm/controls/sysmenu.h"
#include "platform/pm/controls/titlebar.h"
#include "platform/pm/pm_internal.h"

namespace pm {

void RegisterBuiltinControlClasses() {
    // Every built-in control reads its text and presentation parameters when
    // it paints and only repaints when they change, so each one lets other
    // threads set them without waking its owner.
    struct ClassEntry {
        PCSZ name;
        PFNWP proc;
        bool paramsRepaintOnly;
    };
    static constexpr ClassEntry CLASSES[] = {
        {WC_BUTTON, controls::ButtonProc, true},       {WC_STATIC, controls::StaticProc, true},
        {WC_SCROLLBAR, controls::ScrollBarProc, true}, {WC_TITLEBAR, controls::TitleBarProc, true},
        {WC_MINMAX, controls::MinMaxProc, true},       {WC_SYSMENU, controls::SysMenuProc, true},
    };
    for (const ClassEntry& entry : CLASSES) {
        RegisterControlClass(entry.name, entry.proc, CS_SIZEREDRAW | CS_PUBLIC, 0, entry.paramsRepaintOnly);
    }
}

}  // namespace pm
