#!/usr/bin/env bash
# installed-tree.sh BUILD_DIR WORK_DIR VERSION: installs BUILD_DIR under WORK_DIR and checks the result.
set -euo pipefail
build=$1 work=$2 version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/elsewhere"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/kamishibai bin/kamishibai-save bin/kamishibai-synth bin/kamishibai-svgview; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
for f in settings.yaml screens/StartScene.yaml screens/KamishibaiStory.yaml sprites/icon/kamishibai.svg; do
  [ -f "$prefix/share/kamishibai/content/$f" ] || fail "content file $f is not installed"
done

# The menu entry starts a program of the prefix and names an installed icon.
desktop=$prefix/share/applications/kamishibai.desktop
[ -f "$desktop" ] || fail "no menu entry"
grep -qx '\[Desktop Entry\]' "$desktop" || fail "the menu entry has no [Desktop Entry] group"
exec_cmd=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$prefix/bin/${exec_cmd%% *}" ] || fail "the menu entry starts \"$exec_cmd\", which is not in bin/"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
for size in 16 24 32 48 64 128 256 512; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no ${size} px icon"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size} px icon is $dims"
done

# The installed game reads the installed content, whatever the current directory, and still does
# once the whole prefix is moved.
check() {
  local root=$1 out
  out=$(cd "$work/elsewhere" && "$root/bin/kamishibai" --check-content) || fail "the content check failed in $root"
  [ "$out" = "content is clean: $root/share/kamishibai/content" ] || fail "the game at $root read: $out"
}
check "$prefix"
mv "$prefix" "$work/moved"
check "$work/moved"

line=$("$work/moved/bin/kamishibai" --version)
[[ $line =~ ^kamishibai\ ${version//./\\.}\ \(commit\ [0-9a-f]{7,}(-modified)?\)$ ]] ||
  fail "--version says: $line"
echo "installed tree is complete: $line"
