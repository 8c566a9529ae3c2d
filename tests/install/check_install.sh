#!/usr/bin/env bash
# Installs the build into a scratch root under the build tree and checks what
# lands there: the programs, the launcher, the manual pages (rendered without
# a warning), the desktop entry and AppStream metainfo (validated), the icon
# theme's pictures at their sizes, README and licence; then the launcher's
# behaviour with a stand-in torvis beside it: its folders, its link, its
# autostart entry.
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
            share/doc/torvis/README.md share/doc/torvis/LICENSE \
            share/doc/torvis/examples/torvis-textfile.service share/doc/torvis/examples/torvis-textfile.timer; do
  [ -s "$root/usr/$file" ] || fail "usr/$file is missing or empty"
done

# The icons: PNG files whose header gives the size of their folder.
for size in 16 22 24 32 48 64 128 256; do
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
# Called through a symbolic link, it still starts the torvis beside its own file.
mkdir -p "$work/links"
ln -s "$bin/torvis-launch" "$work/links/calvane"
launch "$work/home/.config/torvis" "HOME=$work/home" -- --through-link
out=$(env -i PATH=/usr/bin:/bin HOME="$work/home" "$work/links/calvane" X) \
  || fail "torvis-launch through a link failed"
[ "$out" = "$(printf '%s\n' "$work/home/.config/torvis" X)" ] || fail "through a link: got '$out'"
# The folders it makes are the user's alone; one that exists keeps its mode.
mode() { stat -c %a "$1"; }
env -i PATH=/usr/bin:/bin HOME="$work/fresh" "$bin/torvis-launch" >/dev/null || fail "a fresh HOME failed"
for folder in "$work/fresh" "$work/fresh/.config" "$work/fresh/.config/torvis"; do
  [ "$(mode "$folder")" = 700 ] || fail "$folder has mode $(mode "$folder"), not 700"
done
mkdir -p -m 0755 "$work/shared/.config"
env -i PATH=/usr/bin:/bin HOME="$work/shared" "$bin/torvis-launch" >/dev/null || fail "an existing .config failed"
[ "$(mode "$work/shared/.config")" = 755 ] || fail "an existing .config changed its mode"
[ "$(mode "$work/shared/.config/torvis")" = 700 ] || fail "the torvis folder is not 700"

# --autostart on writes an XDG autostart entry that starts the launcher's own
# file after a delay; off removes it; nothing else is accepted.
autostart=$work/auto/.config/autostart/$id.desktop
autostart() { env -i PATH=/usr/bin:/bin HOME="$work/auto" "$@"; }
autostart "$work/links/calvane" --autostart on >/dev/null || fail "--autostart on failed"
if [ -s "$autostart" ]; then
  desktop-file-validate "$autostart" || fail "desktop-file-validate of the autostart entry"
  grep -qx "Exec=\"$bin/torvis-launch\"" "$autostart" || fail "the autostart entry runs: $(grep ^Exec= "$autostart")"
  grep -qx "X-GNOME-Autostart-Delay=[0-9]*" "$autostart" || fail "the autostart entry has no delay"
  grep -qx "Type=Application" "$autostart" || fail "the autostart entry is no application"
  [ "$(mode "$work/auto/.config/autostart")" = 700 ] || fail "the autostart folder is not 700"
else
  fail "--autostart on wrote no $autostart"
fi
autostart "$bin/torvis-launch" --autostart on >/dev/null || fail "a second --autostart on failed"
[ "$(ls -A "$work/auto/.config/autostart")" = "$id.desktop" ] || fail "autostart folder: $(ls -A "$work/auto/.config/autostart")"
autostart "$bin/torvis-launch" --autostart off >/dev/null || fail "--autostart off failed"
[ ! -e "$autostart" ] || fail "--autostart off left $autostart"
autostart "$bin/torvis-launch" --autostart off >/dev/null || fail "--autostart off without an entry failed"
for args in "--autostart" "--autostart maybe" "--autostart on D:2"; do
  # shellcheck disable=SC2086 # the words are the arguments
  if autostart "$bin/torvis-launch" $args >/dev/null 2>&1; then fail "torvis-launch $args was accepted"; fi
  status=0
  # shellcheck disable=SC2086
  autostart "$bin/torvis-launch" $args >/dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || fail "torvis-launch $args: status $status, not 2"
done
[ ! -e "$work/auto/.config/torvis" ] || fail "--autostart started torvis"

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
