#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Source coverage of what the fuzz corpora reach: builds the targets with
# clang's source-based coverage into build-fuzz-coverage/, replays each
# target's corpus once (build-fuzz/corpus/<target> from scripts/fuzz.sh, and
# the seeds), and prints line and branch coverage of the files each target
# is there to test.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
out="$root/build-fuzz-coverage"
targets=(${FUZZ_TARGETS:-title title_uncapped scene commands module cards options picture model replay version})

if [ ! -f "$out/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S fuzz -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEBRANIUM_FUZZ_COVERAGE=ON > /dev/null
fi
cmake --build "$out" -j"$(nproc)" > "$out/build.log" 2>&1 || {
  cat "$out/build.log" >&2
  exit 2
}

files_of() {
  case "$1" in
  title | title_uncapped) echo src/display/title_pictures.cpp ;;
  scene) echo src/geometry/scene_loader.cpp src/geometry/near_clip.cpp src/geometry/triangle_fill.cpp \
    src/player/scene_motion.cpp src/player/face_pass.cpp ;;
  commands) echo src/player/command_stream.cpp src/player/scene_motion.cpp src/player/face_pass.cpp ;;
  module) echo src/music/module_file.cpp src/music/music_output.cpp ;;
  cards) echo src/music/card_probe.cpp src/music/sound_devices.cpp ;;
  options) echo src/platform/headless/runner_options.cpp src/platform/headless/key_names.cpp ;;
  picture) echo tools/picture/png_input.cpp tools/picture/picture_framing.cpp \
    tools/picture/picture_convert.cpp tools/common/pcx_file.cpp ;;
  model) echo tools/scene/obj_scene.cpp tools/common/scene_file.cpp tools/common/whole_file.cpp ;;
  replay) echo tools/fly/flight_session.cpp tools/fly/flight_keys.cpp tools/common/whole_file.cpp ;;
  version) echo src/platform/versions/version_archive.cpp ;;
  esac
}

for t in "${targets[@]}"; do
  seeds="${t%_uncapped}" # the uncapped title target starts from the title's seeds
  dirs=("fuzz/corpus/$seeds")
  [ -d "build-fuzz/corpus/$t" ] && dirs+=("build-fuzz/corpus/$t")
  [ -d "tests/fixtures/$seeds" ] && dirs+=("tests/fixtures/$seeds")
  rm -f "$out/$t".profraw
  LLVM_PROFILE_FILE="$out/$t.profraw" "$out/bin/fuzz_$t" -runs=0 "${dirs[@]}" > "$out/$t.replay.log" 2>&1
  llvm-profdata merge -sparse "$out/$t.profraw" -o "$out/$t.profdata"
  echo "== $t: $(find "${dirs[@]}" -type f | wc -l) inputs"
  # shellcheck disable=SC2046
  llvm-cov report "$out/bin/fuzz_$t" -instr-profile="$out/$t.profdata" $(files_of "$t") |
    awk '/^Filename/ { printf "  %-40s %15s %17s\n", "file", "lines (missed)", "branches (missed)" }
         /^[^F-]/ && NF == 13 { name = $1; sub(".*/(src|tools)/", "", name)
           printf "  %-40s %7s (%5s) %9s (%5s)\n", name, $10, $9, $13, $12 }'
done
