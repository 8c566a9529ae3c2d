#!/usr/bin/env bash
# Whole-process figures of torvis on the emulated demo board under Xvfb:
# memory, threads, CPU time per minute and wake-ups per second at the default
# 2 s refresh and at 1 s (through a profile), and time from start to the first
# readings on screen (the first picture of the window that holds still).
# Usage: bench/measure_torvis.sh [BUILD_DIR]   (MEASURE_SECONDS=60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
# Options block of the default settings with refreshInterval 1000 ms.
one_second='[Calvane]\nOptions=00 00 E8 03 05 00 14 00 32 00 3C 00 98 13 0A 00\n'
exec python3 bench/measure.py "$build/shell/torvis" --title Calvane \
  --env TORVIS_HARDWARE=emulated --env TORVIS_BEEP=off \
  --interval-profile "interval_1s=$one_second"
