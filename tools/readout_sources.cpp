#include "tools/readout_sources.h"

ReadoutSources SelectedReadoutSources(ChipKind) {
    // The port-level chips have fixed registers and no names for them.
    return {};
}
