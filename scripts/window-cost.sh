#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What the window costs over the whole show: runs build/bin/zebranium (with
# the arguments given after it, e.g. --look crt --fullscreen) on the X
# display in DISPLAY (a virtual one such as Xvfb is fine) under
# `perf stat -e task-clock` (all threads), answers the sound setup with
# xdotool (autodetect, then Enter) and the held credits with Space, and
# prints perf's figures: "CPUs utilized" is the share of a core on average.
# The window's settings are its own for the run, none at the start. Sound
# goes to SDL's dummy driver unless SDL_AUDIODRIVER says otherwise (e.g.
# pulseaudio, with a server running).
#
#   DISPLAY=:43 scripts/window-cost.sh [PROGRAM [ARGUMENT...]]
#                                              (needs linux-perf and xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(realpath "${1:-build/bin/zebranium}")"
shift || true
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export XDG_CONFIG_HOME="$out/config"
cd build/data
perf stat -e task-clock -o "$out/perf.txt" "$program" "$@" > "$out/stdout.txt" 2>&1 &
pid=$!
window=""
for _ in $(seq 200); do
  window="$(xdotool search --name ZeBRaNiUM 2>/dev/null | head -1 || true)"
  [ -n "$window" ] && break
  sleep 0.05
done
sleep 1
xdotool key --window "$window" Prior
sleep 0.3
xdotool key --window "$window" Return
while kill -0 "$pid" 2>/dev/null; do
  if grep -q "Never fear" "$out/stdout.txt"; then
    sleep 1
    xdotool key --window "$window" space 2>/dev/null || true
    break
  fi
  sleep 0.5
done
wait "$pid" || true
grep -E 'task-clock|elapsed' "$out/perf.txt"
