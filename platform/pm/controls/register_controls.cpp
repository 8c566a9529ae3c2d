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
  struct ClassEntry {
    PCSZ name;
    PFNWP proc;
  };
  static constexpr ClassEntry kClasses[] = {
      {WC_BUTTON, controls::ButtonProc},       {WC_STATIC, controls::StaticProc},
      {WC_SCROLLBAR, controls::ScrollBarProc}, {WC_TITLEBAR, controls::TitleBarProc},
      {WC_MINMAX, controls::MinMaxProc},       {WC_SYSMENU, controls::SysMenuProc},
  };
  for (const ClassEntry& entry : kClasses) {
    WinRegisterClass(0, entry.name, entry.proc, CS_SIZEREDRAW | CS_PUBLIC, 0);
  }
}

}  // namespace pm
