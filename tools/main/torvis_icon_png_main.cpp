// torvis-icon-png SIZE FILE: writes the program icon at SIZE x SIZE pixels as
// a PNG file, for the icon theme that is installed beside the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pm/gfx/png.h"
#include "resources/resources.h"
#include "tools/icon_png.h"

int main(int argc, char** argv) {
    const size_t digits = argc == 3 ? std::strspn(argv[1], "0123456789") : 0;
    if (argc != 3 || digits == 0 || digits > 4 || argv[1][digits] != '\0' || std::atoi(argv[1]) < 1 ||
        std::atoi(argv[1]) > 1024) {
        std::fprintf(stderr, "usage: torvis-icon-png SIZE FILE (SIZE 1 to 1024)\n");
        return 2;
    }
    gfx::Bitmap icon = IconAtSize(iconMainTemplate, std::atoi(argv[1]));
    if (icon.Empty() || !gfx::WritePng(icon, argv[2])) {
        std::fprintf(stderr, "torvis-icon-png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
