#!/usr/bin/env bash
# Cost of one snapshot of the kernel's sensors (bench_kernel_sensors) on the
# fake super-I/O board, two ways in one run:
#   umockdev    umockdev-run --device tests/hwmon/superio.umockdev, whose
#               preload library passes every file access;
#   plain tree  the same devices as plain files on a tmpfs mounted over
#               /sys/class in a private mount namespace (/sys itself stays
#               sysfs, as libsensors checks), so each read is a bare system
#               call. The tmpfs hides the machine's own classes from the two
#               programs, as umockdev's /sys does.
# Both ways torvis-read --raw --sources must give the same lines.
# The namespace is `unshare --mount` for root, `unshare -rm` (a user
# namespace) for anyone else; its mounts end with it. The outputs go to
# BUILD_DIR/kernel-snapshot, removed at the end.
# The two ways take turns (BENCH_ROUNDS rounds, default 4, of three runs of
# each benchmark), so that other load on the machine falls on both alike; the
# figures are the medians of all runs.
# Usage: bench/kernel_snapshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
device=tests/hwmon/superio.umockdev
export TORVIS_HARDWARE=kernel TORVIS_SENSORS_CONFIG=tests/hwmon/superio.conf
unset TORVIS_SCENARIO

# One round of one way: the sources, then the benchmarks as JSON. $1 names the
# way, $2 the round; the rest is put before each program (umockdev-run ... --,
# or nothing).
run_way() {
  local way=$1 round=$2
  shift 2
  "$@" "$build/tools/torvis-read" --raw --sources >"$scratch/$way.$round.sources"
  "$@" "$build/bench/bench_kernel_sensors" --benchmark_repetitions=3 \
    --benchmark_format=json >"$scratch/$way.$round.json"
}

if [ "${1:-}" = --in-namespace ]; then
  # Inside the private mount namespace: the fake tree over /sys/class.
  build=$2 scratch=$3 round=$4
  mount -t tmpfs -o mode=0755,size=4m torvis-fake-sys /sys/class
  python3 bench/fake_sysfs.py "$device" /sys/class
  fs=$(stat -f -c %T /sys)
  [ "$fs" = sysfs ] || { echo "/sys is $fs, not sysfs, under the fake tree" >&2; exit 1; }
  run_way plain "$round"
  exit 0
fi

build=$(realpath "${1:-build}")
for program in "$build/tools/torvis-read" "$build/bench/bench_kernel_sensors"; do
  [ -x "$program" ] || { echo "$program is missing: build it first" >&2; exit 1; }
done
for tool in umockdev-run unshare python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
scratch=$build/kernel-snapshot
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

if [ "$(id -u)" = 0 ]; then
  namespace=(unshare --mount --propagation private)
else
  namespace=(unshare --map-root-user --mount --propagation private)
fi
if ! "${namespace[@]}" true 2>"$scratch/unshare.err"; then
  echo "no private mount namespace here (${namespace[*]}): $(cat "$scratch/unshare.err")" >&2
  exit 1
fi
rounds=${BENCH_ROUNDS:-4}
for ((round = 1; round <= rounds; round++)); do
  # umockdev puts its sandbox (and sockets) below TMPDIR and removes it at exit.
  TMPDIR=$scratch run_way umockdev "$round" umockdev-run --device "$device" --
  "${namespace[@]}" -- "$0" --in-namespace "$build" "$scratch" "$round"
  for way in umockdev plain; do
    if ! diff -u "$scratch/umockdev.1.sources" "$scratch/$way.$round.sources" >&2; then
      echo "round $round, $way: other values or slots than umockdev in round 1" >&2
      exit 1
    fi
  done
done
echo "torvis-read --raw --sources, the same both ways in all $rounds rounds:"
sed 's/^/  /' "$scratch/plain.1.sources"
echo

python3 - "$scratch" "$rounds" <<'EOF'
import json
import sys

import statistics

def medians(way):
    """{(benchmark, figure): median over the runs of all rounds}"""
    values = {}
    for round in range(1, int(sys.argv[2]) + 1):
        with open("%s/%s.%d.json" % (sys.argv[1], way, round)) as f:
            runs = json.load(f)["benchmarks"]
        for run in runs:
            if run.get("error_occurred"):
                raise SystemExit("%s, %s: %s" % (way, run["run_name"], run.get("error_message", "failed")))
            if run.get("run_type") == "iteration":
                for key in ("real_time", "per_feature"):
                    if key in run:
                        values.setdefault((run["run_name"], key), []).append(run[key])
    return {key: statistics.median(v) for key, v in values.items()}

umockdev, plain = medians("umockdev"), medians("plain")
rows = [("one snapshot (12 features)", "BM_KernelSnapshot", "real_time", 1.0),
        ("per feature", "BM_KernelSnapshot", "per_feature", 1e6),
        ("selection at start", "BM_KernelSelection", "real_time", 1.0),
        ("open/read/close of one attribute", "BM_SysfsAttributeRead", "real_time", 1.0),
        ("one system call (getppid)", "BM_NullSystemCall", "real_time", 1.0)]
print("%-34s %12s %12s" % ("µs, median of the runs", "umockdev", "plain tree"))
for label, name, key, scale in rows:
    print("%-34s %12.2f %12.2f" % (label, umockdev[(name, key)] * scale, plain[(name, key)] * scale))
EOF
