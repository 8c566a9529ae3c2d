/*
 * Builds the version and help texts and prints one of them when the command line asks for it.
 * AnswerHelpOrVersion scans the arguments and calls HelpText or VersionText for the first match;
 * its result tells the caller whether to end the process. RunProgram calls it before it stores the
 * start-up data or selects the hardware, so both words work even with an unusable TORVIS_HARDWARE.
 * The switch rules in the help text restate what ApplySwitch does and must change together with
 * it.
 */
#include "shell/help_version.h"

#include <cstring>

#include "settings/profile.h"

#ifndef TORVIS_VERSION
#error "TORVIS_VERSION comes from the project's version in CMakeLists.txt"
#endif

// The macro must expand to a string literal; the check above stops a build that does not define
// it.
const char* ProgramVersion() { return TORVIS_VERSION; }

std::string VersionText() {
    return std::string("torvis (Calvane) ") + ProgramVersion() +
           "\n"
           "Copyright (c) Torvis developers. MIT licence.\n";
}

// The text is fixed except for the profile's name, which ProfileFileName derives from argument0; a
// null argument0 falls back to "torvis".
std::string HelpText(const char* argument0) {
    std::string profile = ProfileFileName(argument0 ? argument0 : "torvis");
    // The adjacent literals join into one at compile time. Adding profile, a std::string, is what
    // makes the + signs concatenate, since two literals cannot be added.
    return "Usage: torvis [SWITCH]...\n"
           "       torvis --help | --version\n"
           "Calvane: a small window with the mainboard's six voltages, three fan speeds\n"
           "and three temperatures; a reading outside its limits turns red, and a\n"
           "checked channel in alarm sounds a two-tone alarm. Right-click for the menu.\n"
           "\n"
           "Switches (first from TORVIS, then the arguments; letters in either case,\n"
           "one - or / may come first):\n"
           "  I V F T B H   on their own toggle, followed by + or :+ set, followed by\n"
           "                anything else clear: I title bar, V Voltages, F Fans,\n"
           "                T Temperatures (each also clears Fans & Temp), B the view\n"
           "                Fans & Temp alone, H start hidden\n"
           "  D[:]N         fan speeds shown divided by N (none or 0 gives 1, above\n"
           "                65535 gives 65535)\n"
           "Anything else is skipped. Any argument at all keeps the run from writing\n"
           "the profile at exit; switches from TORVIS are saved with the rest.\n"
           "\n"
           "Environment:\n"
           "  TORVIS           switches, separated by spaces\n"
           "  TORVIS_HARDWARE  host (default: the real ports and PCI configuration space,\n"
           "                   then the kernel's sensors), kernel (the kernel's sensors\n"
           "                   alone) or emulated\n"
           "  TORVIS_SENSORS_CONFIG  the kernel sensors' libsensors configuration file\n"
           "  TORVIS_SCENARIO  with emulated: the board's scenario file; unset, the\n"
           "                   built-in demo board\n"
           "  TORVIS_DISPLAY   x11 (default where DISPLAY is set), wayland (default where\n"
           "                   WAYLAND_DISPLAY is set and DISPLAY is not) or headless\n"
           "                   (windows in memory only, for tests)\n"
           "  TORVIS_SCALE     the size of everything on the screen, 1 to 8 (default: the\n"
           "                   compositor's output scale, the desktop's GDK_SCALE or\n"
           "                   Xft.dpi, else the screen's size)\n"
           "  TORVIS_BEEP      auto (default), audio, speaker, off or log:PATH\n"
           "  TORVIS_ALARM_COMMAND  run through /bin/sh -c when a checked channel goes\n"
           "                   into alarm and when it leaves it (TORVIS_SLOT, TORVIS_STATE,\n"
           "                   TORVIS_TEXT, TORVIS_VALUE in its environment)\n"
           "  TORVIS_ALARM_LOG file to which each alarm and clearance is appended\n"
           "\n"
           "Profile: " +
           profile +
           " in the current directory (named after the program), read at\n"
           "start and written at exit. The menu entry starts the program in\n"
           "$XDG_CONFIG_HOME/torvis (default ~/.config/torvis) through torvis-launch.\n"
           "\n"
           "Exit status: 0 for every orderly end (also SIGTERM, SIGHUP, SIGINT), 2 for an\n"
           "unusable TORVIS_HARDWARE, scenario or sensors configuration, 3 when the\n"
           "display connection was lost (after saving), 254 when the display does not\n"
           "open or the window system gives no message queue.\n";
}

// Starts at 1 to pass over the program's name, and with no arguments returns false at once. The
// comparison is exact: "-help" is not answered here and would reach ApplySwitch as the letter H
// followed by "ELP", which clears start hidden.
bool AnswerHelpOrVersion(int argc, const char* const* argv, std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        std::string text;
        if (std::strcmp(argv[i], "--help") == 0)
            text = HelpText(argv[0]);
        else if (std::strcmp(argv[i], "--version") == 0)
            text = VersionText();
        else
            continue;
        // fputs adds no line end of its own; both texts already finish with one. Returning here
        // means that a later "--version" after "--help" prints nothing.
        std::fputs(text.c_str(), out);
        return true;
    }
    return false;
}
