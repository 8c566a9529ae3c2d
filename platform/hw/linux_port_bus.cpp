/*
 * Issues byte-wide port instructions on x86 once the calling thread holds the I/O permission; on
 * other processors reads give 0xFF and writes do nothing. In and Out both go through Permitted,
 * whose per-thread record saves asking the kernel at each access. HeldByKernelDriver works apart
 * from this: it loads the ioports text and lets IoportsListDriverWithin judge it.
 */
#include "platform/hw/linux_port_bus.h"

#include <cstdio>
#include <fstream>
#include <sstream>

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
        // Set before the calls, so a refusal is remembered too: a thread refused once is not asked
        // for again.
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
    // Without the permission the instruction itself would fault and end the process with a signal.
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

bool IoportsListDriverWithin(const std::string& text, uint16_t first, uint16_t last) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned start = 0, end = 0;
        // Stays 0 unless the colon matched, because sscanf leaves %n out of its count.
        int used = 0;
        // "  0295-0296 : nct6775", indented by its nesting.
        if (std::sscanf(line.c_str(), " %x-%x :%n", &start, &end, &used) != 2 || used == 0) continue;
        if (start > end || (start == 0 && end == 0)) continue;
        // For 0x295..0x296, "0290-029f" fails here but a nested "0295-0296" matches.
        if (start >= first && end <= last) return true;
    }
    return false;
}

LinuxPortBus::LinuxPortBus(std::string ioports) : ioports_(std::move(ioports)) {}

bool LinuxPortBus::HeldByKernelDriver(uint16_t first, uint16_t last) {
    std::ifstream file(ioports_);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    return IoportsListDriverWithin(text.str(), first, last);
}
