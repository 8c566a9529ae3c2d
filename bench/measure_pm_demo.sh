#!/usr/bin/env bash
# Whole-process figures of the window-system demo program under Xvfb: memory,
# threads, CPU time per minute and wake-ups per second while idle, time to the
# first picture, and time from a click on its check box to the repainted pixels.
# Usage: bench/measure_pm_demo.sh [BUILD_DIR]   (MEASURE_SECONDS=60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
exec python3 bench/measure.py "$build/tests/e2e/pm_demo" --title "PM Demo" --click check
