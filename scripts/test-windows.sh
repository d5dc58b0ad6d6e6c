#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows build (scripts/windows.sh) checked under Wine against the
# native one (build/, which scripts/setup.sh makes when it is missing):
#   - its unit tests (those that need no display, no sound and no child
#     programs);
#   - the runner of the unpacked release zip, started from an unrelated
#     folder, writes the kept whole-run trace byte for byte, and with the
#     Sound Blaster 16 the same WAV as the native runner;
#   - a version zip (under a name beyond ASCII) plays to the same trace as
#     on Linux;
#   - the picture and scene tools turn a photo-like picture, a JPEG and a
#     model too big for the show into the same bytes as on Linux;
#   - the window, under Wine on a private X server, shows the setup dialog
#     as the native window does, F12 writes the same screenshot pair, and
#     Escape ends it with status 255; started without a console, its
#     --version and its refusals come in a message box.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
. scripts/debian-packages.sh
install_missing imagemagick xvfb xauth x11-utils xdotool unzip
scripts/setup.sh --quiet build
scripts/windows.sh > /dev/null

# Wine hands the programs their arguments in the locale's encoding.
export LC_ALL=C.UTF-8
export WINEPREFIX="$ROOT/build-win/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
VERSION="$(scripts/project-version.sh)"
NAME="zebranium-$VERSION-windows-x64"
WORK="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  # Wine's own processes let go of the display first.
  wineserver -w 2> /dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2> /dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

echo "Windows unit tests under Wine"
ctest --test-dir build-win --output-on-failure -j"$(nproc)" | tail -3

# Unpacked where a user's downloads may be, in a folder named beyond ASCII:
# the programs find themselves, their files and their fonts there.
unzip -q "build-win/$NAME.zip" -d "$WORK/Zoë's downloads ★"
WIN="$WORK/Zoë's downloads ★/$NAME"
mkdir "$WORK/elsewhere"
cd "$WORK/elsewhere"

echo "The whole run from the zip's runner"
mapfile -t golden_args < "$ROOT/tests/shell/golden/whole_run.args"
wine "$WIN/zebranium-render.exe" "${golden_args[@]}" --trace whole.trace > /dev/null
cmp "$ROOT/tests/shell/golden/whole_run.trace" whole.trace ||
  fail "the Windows runner's whole-run trace differs from the kept one"

echo "A run with the Sound Blaster 16: the same sound and trace as the native runner's"
SB16=enter@0.5,enter@1,enter@1.5,enter@2,enter@2.5,enter@3
"$ROOT/build/bin/zebranium-render" --keys "$SB16" --wav native.wav --trace native-sb16.trace \
  > /dev/null
wine "$WIN/zebranium-render.exe" --keys "$SB16" --wav windows.wav --trace windows-sb16.trace \
  > /dev/null
cmp native.wav windows.wav || fail "the Windows runner's sound differs from the native one"
cmp native-sb16.trace windows-sb16.trace || fail "the Windows runner's run with sound differs"

echo "The picture and scene tools against the native ones"
convert -size 320x200 -seed 7 plasma:fractal photo.png
convert photo.png -quality 90 photo.jpg
# A sphere of 120 x 120 quads seen from inside, far past the show's faces:
# simplified until it fits.
awk 'BEGIN { n = 120; pi = atan2(0, -1)
  for (i = 0; i <= n; i++) for (j = 0; j < n; j++) {
    t = pi * i / n; p = 2 * pi * j / n
    printf "v %.6f %.6f %.6f\n", 40 * sin(t) * cos(p), 40 * cos(t), 40 * sin(t) * sin(p) }
  for (i = 0; i < n; i++) for (j = 0; j < n; j++) {
    a = i * n + j + 1; b = i * n + (j + 1) % n + 1
    printf "f %d %d %d %d\n", a, b, b + n, a + n } }' > sphere.obj
tool_pair() { # NAME ARGS... with OUT as the last; runs both, compares OUT
  local tool="$1"
  shift
  local args=("${@:1:$(($# - 1))}") out="${*: -1}"
  "$ROOT/build/bin/$tool" "${args[@]}" "native-$out" > /dev/null ||
    fail "native $tool ${args[*]}"
  wine "$WIN/$tool.exe" "${args[@]}" "windows-$out" > /dev/null ||
    fail "Windows $tool ${args[*]}"
  cmp "native-$out" "windows-$out" || fail "$tool ${args[*]}: the Windows bytes differ"
}
tool_pair zebranium-picture photo.png title1.dat
tool_pair zebranium-picture --dither --fill photo.jpg title2.dat
tool_pair zebranium-scene --flip-winding --max-faces 3000 sphere.obj level01.bi2

echo "A version zip played on both"
mkdir version
cp native-title1.dat version/title1.dat
cp native-level01.bi2 version/level01.bi2
ZEBRANIUM_DATA="$ROOT/build/data" "$ROOT/build/bin/zebranium-pack" version version.zip > /dev/null
"$ROOT/build/bin/zebranium-render" --data version.zip --keys pgdn@0.2,enter@0.4 \
  --trace native-version.trace > /dev/null || true
# On Windows under a name beyond ASCII, which reaches the program as UTF-8.
cp version.zip "versión ★.zip"
wine "$WIN/zebranium-render.exe" --data "versión ★.zip" --keys pgdn@0.2,enter@0.4 \
  --trace "windows ★.trace" > /dev/null || true
[ -s native-version.trace ] || fail "the native runner wrote no trace of the version"
cmp native-version.trace "windows ★.trace" ||
  fail "the version zip plays differently on Windows"
cmp -s native-version.trace "$ROOT/tests/shell/golden/whole_run.trace" &&
  fail "the version played as the show's own files"

echo "The window under Wine against the native window"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$WORK/display" > "$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/display" ] && break
  sleep 0.1
done
[ -s "$WORK/display" ] || { fail "Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$WORK/display")"
# A sound output that cannot open, the same for both: the dialog's
# highlight then starts on the same line.
export SDL_AUDIODRIVER=none
window_dialog() { # PICTURE SHOTS PROGRAM...: the dialog's picture, F12, Escape twice
  local picture="$1" shots="$2"
  shift 2
  ZEBRANIUM_SCREENSHOTS="$shots" "$@" > /dev/null 2>&1 &
  local pid=$! window status
  window="$(timeout 30 xdotool search --sync --onlyvisible --name 'ZeBRaNiUM' | head -1)"
  sleep 2
  import -window "$window" "$picture"
  xdotool windowfocus --sync "$window" key F12
  sleep 1
  xdotool windowfocus --sync "$window" key Escape
  sleep 1
  xdotool windowfocus --sync "$window" key Escape
  status=0
  wait "$pid" || status=$?
  echo "$status"
}
native_status="$(window_dialog native-dialog.png "$PWD/native-shots" "$ROOT/build/bin/zebranium")"
windows_status="$(window_dialog windows-dialog.png "$(winepath -w "$PWD")\\windows-shots" \
  wine "$WIN/zebranium.exe")"
[ "$native_status" = 255 ] || fail "the native window ended with $native_status, not 255"
[ "$windows_status" = 255 ] || fail "the Windows window ended with $windows_status, not 255"
differing="$(compare -metric AE native-dialog.png windows-dialog.png null: 2>&1 || true)"
[ "$differing" = 0 ] ||
  fail "the Windows window's dialog differs from the native one in $differing pixels"
# Started as from Explorer, with no standard handles at all: --version and a
# refused --data each answer in a message box, which Enter closes.
message_box() { # ARGS...: the box's title, then the status the program ended with
  wine start /wait /unix "$WIN/zebranium.exe" "$@" > /dev/null 2>&1 &
  local pid=$! box status=0
  box="$(timeout 30 xdotool search --sync --onlyvisible --name '^zebranium$' | head -1)"
  xdotool getwindowname "$box"
  xdotool windowfocus --sync "$box" key Return
  wait "$pid" || status=$?
  echo "$status"
}
[ "$(message_box --version | tr '\n' ' ')" = "zebranium 0 " ] ||
  fail "zebranium.exe --version without a console showed no message box, or did not end with 0"
[ "$(message_box --data "$WORK/none" | tr '\n' ' ')" = "zebranium 2 " ] ||
  fail "zebranium.exe --data without a console showed no message box, or did not end with 2"
# F12's raw picture, the text screen in its own palette, written by each.
for shot in zebranium-001.png zebranium-001-shown.png; do
  differing="$(compare -metric AE "native-shots/$shot" "windows-shots/$shot" null: 2>&1 || true)"
  [ "$differing" = 0 ] || fail "F12's $shot on Windows differs from the native one ($differing)"
done

cd "$ROOT"
if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "The Windows build: every check passed"
