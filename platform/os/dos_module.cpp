/*
 * Loads shared libraries through dlopen and hands out small numbers in place of the host's
 * pointers. Loading stores the pointer in the first empty slot of a locked table, or appends one;
 * freeing empties the slot, so a later load can get the same number. Loading one name twice gives
 * two handles, each freed separately.
 */
#include "platform/os/dos_module.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/os/dos_device.h"

namespace {

// Loaded modules; the handle is the slot index plus 1.
struct ModuleTable {
    std::mutex lock;
    std::vector<void*> slots;
};

ModuleTable& Modules() {
    static ModuleTable table;
    return table;
}

// Cuts a long name to fit: with failNameLength 4, "ABCDEF" becomes "ABC" plus the NUL. The zero
// check comes first because failNameLength - 1 would wrap.
void CopyFailName(char* failName, ULONG failNameLength, const char* name) {
    if (failName == nullptr || failNameLength == 0) return;
    const size_t n = std::min<size_t>(std::strlen(name), failNameLength - 1);
    std::memcpy(failName, name, n);
    failName[n] = '\0';
}

}  // namespace

APIRET DosLoadModule(char* failName, ULONG failNameLength, const char* moduleName, HMODULE* module) {
    if (moduleName == nullptr || module == nullptr) return ERROR_INVALID_PARAMETER;
    void* handle = dlopen(moduleName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        CopyFailName(failName, failNameLength, moduleName);
        return ERROR_FILE_NOT_FOUND;
    }
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> hold(table.lock);
    for (size_t i = 0; i < table.slots.size(); ++i) {
        if (table.slots[i] == nullptr) {
            table.slots[i] = handle;
            *module = static_cast<HMODULE>(i + 1);
            return NO_ERROR;
        }
    }
    // HMODULE has 16 bits: index 65534 gives handle 65535, and one more slot would wrap to 0.
    if (table.slots.size() >= 0xFFFF) {
        dlclose(handle);
        CopyFailName(failName, failNameLength, moduleName);
        return ERROR_FILE_NOT_FOUND;
    }
    table.slots.push_back(handle);
    *module = static_cast<HMODULE>(table.slots.size());
    return NO_ERROR;
}

APIRET DosFreeModule(HMODULE module) {
    ModuleTable& table = Modules();
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> hold(table.lock);
        if (module == 0 || module > table.slots.size() || table.slots[module - 1] == nullptr) {
            return ERROR_INVALID_HANDLE;
        }
        handle = table.slots[module - 1];
        table.slots[module - 1] = nullptr;
    }
    // Runs after the lock is released, so termination code in the library can itself load or free
    // modules without deadlock.
    dlclose(handle);
    return NO_ERROR;
}
