#!/usr/bin/env bash
# The footprint of torvis idle on the demo board beside conky's with an
# equivalent configuration (twelve readings, 2 s refresh, its own X window),
# from one run under private Xvfb servers; prints the figures, the ratios and
# the targets met. Installs conky for this comparison only.
# Usage: bench/footprint.sh [BUILD_DIR]   (MEASURE_SECONDS=60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
if ! command -v conky >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "footprint: installing conky for the comparison" >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends conky-std >/dev/null
fi
out="$build/bench/footprint"
mkdir -p "$out"
cc -O2 -Wall -Wextra -shared -fPIC -o "$out/milestones.so" bench/milestones.c -ldl
cc -O2 -Wall -Wextra -DLAUNCHER -o "$out/stamp-exec" bench/milestones.c
cc -O2 -Wall -Wextra -pthread -o "$out/wake_floor" bench/wake_floor.c
exec python3 bench/footprint.py "$build/shell/torvis" --bench-dir "$out"
