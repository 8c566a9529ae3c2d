#include "platform/hw/linux_port_bus.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define TORVIS_HAVE_PORT_IO 1
#else
#define TORVIS_HAVE_PORT_IO 0
#endif

namespace {
// I/O permission belongs to a thread, so each thread asks for it once:
// iopl(3) opens every port; failing that, ioperm covers the ports below 0x400.
struct ThreadPermission {
    bool asked = false;
    bool allPorts = false;
    bool lowPorts = false;
};
thread_local ThreadPermission permission;

constexpr unsigned LOW_PORT_LIMIT = 0x400;
}  // namespace

bool LinuxPortBus::Permitted(uint16_t port) {
#if TORVIS_HAVE_PORT_IO
    if (!permission.asked) {
        permission.asked = true;
        permission.allPorts = iopl(3) == 0;
        if (!permission.allPorts) permission.lowPorts = ioperm(0, LOW_PORT_LIMIT, 1) == 0;
    }
    return permission.allPorts || (permission.lowPorts && port < LOW_PORT_LIMIT);
#else
    (void)port;
    return false;
#endif
}

uint8_t LinuxPortBus::In(uint16_t port) {
#if TORVIS_HAVE_PORT_IO
    if (Permitted(port)) return inb(port);
#endif
    (void)port;
    return 0xFF;
}

void LinuxPortBus::Out(uint16_t port, uint8_t value) {
#if TORVIS_HAVE_PORT_IO
    if (Permitted(port)) outb(value, port);
#endif
    (void)port;
    (void)value;
}
