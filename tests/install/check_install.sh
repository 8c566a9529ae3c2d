#!/usr/bin/env bash
# Installs the build into a scratch root under the build tree and checks what
# lands there: the programs, the launcher, the manual pages (rendered without
# a warning), the desktop entry and AppStream metainfo (validated), the icon
# theme's pictures at their sizes, README and licence; then the launcher's
# behaviour with a stand-in torvis beside it.
# Usage: check_install.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
build=$1 work=$2 version=$3
id=io.github.torvis.Calvane
root=$work/root
rm -rf "$work"
mkdir -p "$work"
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for program in torvis torvis-read torvis-launch; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is missing or not executable"
done
for file in share/man/man1/torvis.1 share/man/man1/torvis-read.1 share/man/man1/torvis-launch.1 \
            share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
            share/doc/torvis/README.md share/doc/torvis/LICENSE; do
  [ -s "$root/usr/$file" ] || fail "usr/$file is missing or empty"
done

# The icons: PNG files whose header gives the size of their folder.
for size in 32 48 64 128; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -s "$png" ]; then fail "icon ${size}x${size} is missing"; continue; fi
  header=$(od -An -tx1 -j0 -N8 "$png" | tr -d ' \n')
  [ "$header" = 89504e470d0a1a0a ] || fail "icon ${size}x${size} is not a PNG file"
  width=$(( 0x$(od -An -tx1 -j16 -N4 "$png" | tr -d ' \n') ))
  height=$(( 0x$(od -An -tx1 -j20 -N4 "$png" | tr -d ' \n') ))
  [ "${width}x$height" = "${size}x$size" ] || fail "icon ${size}x${size} is ${width}x${height}"
done

# The manual pages render without a warning and name the version.
for page in torvis torvis-read torvis-launch; do
  file=$root/usr/share/man/man1/$page.1
  [ -s "$file" ] || continue
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >"$work/$page.txt") \
    || fail "man -l $page.1 failed"
  [ -z "$warnings" ] || fail "man $page.1 warns: $warnings"
  grep -q "^NAME" "$work/$page.txt" || fail "man $page.1 renders no NAME section"
  grep -q "^\.TH .* \"Torvis $version\"" "$file" || fail "$page.1 does not name version $version"
done

# The desktop entry and the metainfo pass their validators and agree.
desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate $id.desktop"
appstreamcli validate --no-net --explain "$metainfo" >"$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log" >&2; fail "appstreamcli validate $id.metainfo.xml"; }
grep -qx "Exec=torvis-launch" "$desktop" || fail "the desktop entry does not start torvis-launch"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
grep -qx "Categories=System;Monitor;" "$desktop" || fail "the desktop entry's categories"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
  || fail "the metainfo does not launch $id.desktop"
newest=$(grep -m1 -o '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the metainfo's newest release is $newest, the project's version $version"

# The launcher, with a stand-in torvis beside it that reports where it runs.
bin=$work/launcher-bin
mkdir -p "$bin"
cp "$root/usr/bin/torvis-launch" "$bin/"
cat >"$bin/torvis" <<'STANDIN'
#!/bin/sh
printf '%s\n' "$(pwd)" "$@"
STANDIN
chmod +x "$bin/torvis"
launch() { # launch EXPECTED_DIR ENV... -- ARGS...
  local expected=$1; shift
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  local out
  out=$(cd "$work" && env -i PATH=/usr/bin:/bin "${env[@]}" "$bin/torvis-launch" "$@") \
    || { fail "torvis-launch ${env[*]} failed"; return; }
  local want
  want=$(printf '%s\n' "$expected" "$@")
  [ "$out" = "$want" ] || fail "torvis-launch ${env[*]} $*: got '$out', want '$want'"
  [ -d "$expected" ] || fail "torvis-launch did not create $expected"
}
launch "$work/config/torvis" "XDG_CONFIG_HOME=$work/config" "HOME=$work/home" -- I- "two words"
launch "$work/home/.config/torvis" "HOME=$work/home" --
launch "$work/home/.config/torvis" "XDG_CONFIG_HOME=relative" "HOME=$work/home" -- D:2
launch "$work/home/.config/torvis" "XDG_CONFIG_HOME=" "HOME=$work/home" --
[ ! -e "$work/relative" ] || fail "a relative XDG_CONFIG_HOME was used"
# A folder that cannot be made is reported, and torvis is not started.
touch "$work/blocked"
if out=$(env -i PATH=/usr/bin:/bin XDG_CONFIG_HOME="$work/blocked" "$bin/torvis-launch" 2>&1); then
  fail "torvis-launch went on without its folder: $out"
fi
# The installed launcher starts the installed program.
out=$(env -i PATH=/usr/bin:/bin HOME="$work/home" "$root/usr/bin/torvis-launch" --version) \
  || fail "the installed torvis-launch --version failed"
[ "${out%%$'\n'*}" = "torvis (Calvane) $version" ] || fail "the installed launcher's torvis said '$out'"

if ((failures)); then
  echo "$failures failures" >&2
  exit 1
fi
rm -rf "$work"
echo "installed tree complete"
