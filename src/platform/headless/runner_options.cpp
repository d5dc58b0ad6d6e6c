// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless/runner_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/files/os_calls.h"
#include "platform/headless/video_kind.h"
#include "platform/viewer/host_startup.h"
#include "platform/viewer/key_names.h"

// Turns the headless runner's arguments into RunnerOptions, or into a message naming the option at
// fault. parseRunnerOptions walks the arguments once and stores each value as it is parsed; key
// lists go through parseKeyList, after readKeyListFile when they come from a file, and output
// names go through takeOutputName. Rules that tie options together wait for the end of the walk,
// since options may come in any order. checkVideoPart then settles where the run stops as well as
// checking the video, and checkOutputsApart compares the output names.
const char* const RUNNER_USAGE =
    "usage: zebranium-render [--data DIR|ZIP] [--keys LIST] [--until SECONDS]\n"
    "                        [--pace native|period] [--frames DIR] [--trace FILE] [--wav FILE]\n"
    "                        [--video FILE.mkv|.mp4|.webm|.gif] [--video-size WxH|native]\n"
    "                        [--from SECONDS] [--to SECONDS] [--hold SECONDS]\n"
    "                        [--look sharp|smooth|crt]\n"
    "       zebranium-render --help | --version\n"
    "  --data DIR|ZIP   where the show's files are, or a version's zip (zebranium-pack)\n"
    "                   laid over the show's own; by default the current folder when\n"
    "                   it holds them, else ZEBRANIUM_DATA, else where they are installed\n"
    "  --keys LIST      comma-separated KEY@SECONDS[:HOLD] presses, e.g. enter@0.5,esc@40\n"
    "                   keys: esc enter up down pgup pgdn space, a letter or a digit, or\n"
    "                   xHH[.HH] (a make code and its character in hex); @FILE reads the\n"
    "                   list from a file (one a line, # comments: zebranium --keys-out)\n"
    "  --until SECONDS  stop (exit status 3) when virtual time reaches SECONDS\n"
    "  --frames DIR     one PNG per 1/70 s of virtual time, into a new or empty folder\n"
    "  --trace FILE     one line per delayMs / sleepSeconds: T KIND N MODE SCREEN DAC\n"
    "  --wav FILE       what the sound device played, from the run's start\n"
    "  --video FILE     the run as one video with its sound, one frame per 1/70 s:\n"
    "                   .mkv lossless (FFV1, FLAC), .mp4 for sharing (H.264, AAC),\n"
    "                   .webm open formats (VP9, Opus), .gif a looping clip of at most 30 s\n"
    "  --video-size S   WxH (default 1440x1080, the screen's 4:3 shape; 1600x1200 sharp;\n"
    "                   edges 16 to 4096) or native (640x400)\n"
    "  --from SECONDS   the video starts there (virtual time)\n"
    "  --to SECONDS     the video ends there, and so does the run (exit status 3)\n"
    "  --hold SECONDS   the video holds the program's last screen that long (default 5,\n"
    "                   at most 3600)\n"
    "  --look LOOK      how the picture is enlarged into the video's frames, as the\n"
    "                   window's F11 has it: sharp (whole pixels), smooth (the\n"
    "                   default) or crt (scanlines and an aperture grille)\n";

namespace {

// More than any viewer types in an evening.
constexpr uintmax_t KEY_LIST_FILE_MAX = 16u << 20;

// Takes the text only when strtod reads it to its last character, so "5s" fails. value is
// overwritten even when the answer is false, so callers must stop on failure. The upper bound
// keeps later conversions in range: 1e7 seconds is 1e13 microseconds and 1e16 nanoseconds, both
// well within 64 bits.
bool parseSeconds(const std::string& text, double& value) {
  if (text.empty())
    return false;
  char* end = nullptr;
  // strtod reports a number out of range only through errno and does not clear it on success, so a
  // value left by an earlier call would refuse a good number.
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value) && value >= 0 &&
         value < 1e7;
}

// An output's name: not standard output (the program's console), made
// absolute so that --data does not move it. Nothing is created here.
bool takeOutputName(const std::string& option, std::string& path, std::string& error) {
  if (path.empty() || path == "-") {
    error = option + ": '" + path + "' is not a file name (standard output is the program's own)";
    return false;
  }
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(pathOf(path), ec);
  if (ec) {
    error = option + ": " + path + ": " + ec.message();
    return false;
  }
  path = textOf(absolute);
  return true;
}

// "WxH" with each edge VIDEO_EDGE_MIN .. VIDEO_EDGE_MAX.
bool parseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  // Allows one to five digits on each side, which also keeps the sum in edge from overflowing an
  // int. For "1440x1080" x is 4 and size minus x is 5, so both sides pass; "x1080" and "1440x" are
  // refused for their empty side.
  if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 5 || text.size() - x > 6)
    return false;
  auto edge = [](const std::string& digits, int& out) {
    int v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9')
        return false;
      v = v * 10 + (c - '0');
    }
    out = v;
    return v >= VIDEO_EDGE_MIN && v <= VIDEO_EDGE_MAX;
  };
  return edge(text.substr(0, x), width) && edge(text.substr(x + 1), height);
}

// What the options of the video ask together: the part, its bound, the size
// the container can take.
bool checkVideoPart(RunnerOptions& options, bool videoOptionsGiven, std::string& error) {
  // Runs once all options are read. A toSeconds or untilSeconds of 0 means that the option was not
  // given, which is why the comparisons below test for a positive value first. Besides checking,
  // it writes the run's bound and the video's start into options.host.
  const VideoContainer container = videoContainerOf(options.videoPath);
  if (options.videoPath.empty()) {
    if (videoOptionsGiven) {
      error = "--video-size, --from, --to, --hold and --look shape the --video file: give --video "
              "too";
      return false;
    }
    return true;
  }
  if (options.toSeconds > 0 && options.toSeconds <= options.fromSeconds) {
    error = "--to must come after --from";
    return false;
  }
  // Here untilSeconds still holds what --until gave, as --to is merged in only below, so the
  // message names the right option. Equal times are refused too, since the video would have no
  // length.
  if (options.host.untilSeconds > 0 && options.fromSeconds >= options.host.untilSeconds) {
    error = "--from must come before --until";
    return false;
  }
  // The part's end bounds the run: nothing after it is written.
  HeadlessOptions& host = options.host;
  // The earlier of the two bounds wins, and untilOption follows it so that the host's stop message
  // names the option that took effect. With --until 60 --to 40 the run stops at 40 under the name
  // --to; with --until 30 --to 40 it stays at 30.
  if (options.toSeconds > 0 && (host.untilSeconds <= 0 || options.toSeconds < host.untilSeconds)) {
    host.untilSeconds = options.toSeconds;
    host.untilOption = "--to";
  }
  host.videoFromSeconds = options.fromSeconds;
  if (container == VideoContainer::Gif) {
    char limit[200];
    std::snprintf(limit, sizeof limit,
                  "--video: a .gif holds at most %g s: give --to (or --until) at most %g s "
                  "after --from",
                  GIF_LONGEST_SECONDS, GIF_LONGEST_SECONDS);
    // Must follow the merging of --to into untilSeconds, since either option may supply the end. A
    // run without a bound is refused because its length is not known beforehand. The length counts
    // from --from: --from 10 --until 35 asks for 25 seconds.
    if (host.untilSeconds <= 0 || host.untilSeconds - options.fromSeconds > GIF_LONGEST_SECONDS) {
      error = limit;
      return false;
    }
    if (options.videoSizeGiven && !options.videoNative) {
      error = "--video-size: a .gif holds the 640x400 frames of --frames (native) only";
      return false;
    }
  }
  // The native frames are the screen's own pixels, enlarged by no look.
  if (options.lookGiven && (options.videoNative || container == VideoContainer::Gif)) {
    error = "--look: the native frames of --video-size native and of a .gif are the screen's "
            "own pixels, in no look";
    return false;
  }
  // 4:2:0 stores one colour sample for each block of two by two pixels, so an odd edge would leave
  // half a block. 1441x1080 is refused for .mp4 but passes for .mkv.
  const bool chroma = container == VideoContainer::Mp4 || container == VideoContainer::WebM;
  if (chroma && !options.videoNative && (options.videoWidth % 2 || options.videoHeight % 2)) {
    error = "--video-size: 4:2:0 colour (.mp4, .webm) needs an even width and height";
    return false;
  }
  return true;
}

// Whether two output names lead to one file (or one folder): the same name
// once links and dots are resolved, or the same file under two names. A
// device (the null device) may take any number of outputs.
bool sameOutput(const std::string& a, const std::string& b) {
  std::error_code ec;
  const std::filesystem::path pa = pathOf(a), pb = pathOf(b);
  const std::filesystem::file_status status = std::filesystem::status(pa, ec);
  if (std::filesystem::is_character_file(status) || std::filesystem::is_block_file(status))
    return false;
  // weakly_canonical also takes paths whose last parts do not exist yet, which is the usual case
  // for an output still to be made.
  const std::filesystem::path ca = std::filesystem::weakly_canonical(pa, ec);
  // Kept aside because the next call overwrites ec; the two paths are compared only when both were
  // resolved.
  const bool resolved = !ec;
  const std::filesystem::path cb = std::filesystem::weakly_canonical(pb, ec);
  if (resolved && !ec && ca == cb)
    return true;
  // Catches names that stay different after resolving, such as two hard links to one file. When
  // the files do not exist equivalent reports an error, which counts as not the same.
  return std::filesystem::equivalent(pa, pb, ec) && !ec;
}

// Each output a file of its own: two of them in one would lose the first.
bool checkOutputsApart(const RunnerOptions& options, std::string& error) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--frames", &options.host.framesDir},
      {"--trace", &options.host.tracePath},
      {"--wav", &options.host.wavPath},
      {"--video", &options.videoPath},
  };
  // Each pair is compared once, and an empty name is an output not asked for. The message follows
  // the order of the table, not of the command line: one name for both --trace and --wav is
  // reported under --wav as already the --trace output.
  for (size_t i = 0; i < std::size(outputs); ++i) {
    for (size_t j = i + 1; j < std::size(outputs); ++j) {
      const std::string& first = *outputs[i].second;
      const std::string& second = *outputs[j].second;
      if (!first.empty() && !second.empty() && sameOutput(first, second)) {
        error = std::string(outputs[j].first) + ": " + second + ": already the " +
                outputs[i].first + " output; each output needs a file of its own";
        return false;
      }
    }
  }
  return true;
}

// A list in a file (what the window's --keys-out writes): KEY@SECONDS items
// separated by commas, blanks or line breaks, "#" starting a comment that
// runs to the end of its line.
bool readKeyListFile(const std::string& path, std::string& list, std::string& error) {
  if (path.empty()) {
    error = "--keys: '@' needs a file name after it";
    return false;
  }
  std::error_code ec;
  // Folders, pipes and devices are turned away first, as the size check below means something only
  // for a regular file.
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "--keys @" + path + ": " + (ec ? ec.message() : std::string("not a regular file"));
    return false;
  }
  if (std::filesystem::file_size(path, ec) > KEY_LIST_FILE_MAX) {
    error = "--keys @" + path + ": larger than " + std::to_string(KEY_LIST_FILE_MAX >> 20) + " MiB";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "--keys @" + path + ": " + std::strerror(errno);
    return false;
  }
  list.clear();
  std::string line;
  while (std::getline(in, line)) {
    // Without a '#' find gives npos, and substr then keeps the whole line.
    line = line.substr(0, line.find('#'));
    for (char& c : line) {
      if (c == ' ' || c == '\t' || c == '\r')
        c = ',';
    }
    std::string item;
    std::istringstream items(line);
    while (std::getline(items, item, ',')) {
      // Runs of separators and blank lines give empty items, which parseKeyList would refuse, so
      // they are dropped before joining.
      if (!item.empty())
        list += (list.empty() ? "" : ",") + item;
    }
  }
  if (list.empty()) {
    error = "--keys @" + path + ": no keys in it";
    return false;
  }
  return true;
}

} // namespace

// Appends to keys, so several lists add up; on failure the items before the bad one remain in it.
bool parseKeyList(const std::string& list, std::vector<ScriptedKey>& keys, std::string& error) {
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = list.find(',', start);
    const std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t at = item.find('@');
    if (item.empty() || at == std::string::npos) {
      error = "--keys: '" + item + "' is not KEY@SECONDS[:HOLD]";
      return false;
    }
    const std::string name = item.substr(0, at);
    std::string when = item.substr(at + 1);
    std::string hold;
    if (const size_t colon = when.find(':'); colon != std::string::npos) {
      hold = when.substr(colon + 1);
      when = when.substr(0, colon);
    }
    PcKey named{};
    if (!keyByName(name, named)) {
      error = "--keys: unknown key '" + name +
              "' (esc, enter, up, down, pgup, pgdn, space, a letter or a digit, or xHH[.HH])";
      return false;
    }
    double seconds = 0;
    double holdSeconds = 0.1;
    // The last test tells "esc@40:", a colon with nothing after it, from "esc@40", which keeps the
    // default hold of 0.1 seconds.
    if (!parseSeconds(when, seconds) || (!hold.empty() && !parseSeconds(hold, holdSeconds)) ||
        (item.find(':') != std::string::npos && hold.empty())) {
      error = "--keys: '" + item + "' needs a time in seconds (and an optional :HOLD in seconds)";
      return false;
    }
    ScriptedKey key;
    key.scanCode = named.scanCode;
    key.ascii = named.ascii;
    // Rounded rather than cut off, since a decimal fraction may sit just below its true value in a
    // double. 0.5 gives 500000 microseconds.
    key.atUs = static_cast<uint64_t>(std::llround(seconds * 1e6));
    key.holdUs = static_cast<uint64_t>(std::llround(holdSeconds * 1e6));
    keys.push_back(key);
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return true;
}

// args must not include the program's name, as the first element is already read as an option. A
// repeated option replaces its earlier value, except --keys, whose lists add up. On false, options
// may be partly filled.
bool parseRunnerOptions(const std::vector<std::string>& args, RunnerOptions& options,
                        std::string& error) {
  // Set by the options that only shape the video, so that checkVideoPart can refuse them without
  // --video instead of ignoring them.
  bool videoOptionsGiven = false;
  options.host.videoHoldSeconds = VIDEO_HOLD_DEFAULT;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves i onto the value, so the loop's own step then goes past it to the next option.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (arg == "--data") {
      if (!value(options.dataDir))
        return false;
      if (options.dataDir.empty()) {
        error = "--data needs a folder or a zip";
        return false;
      }
    } else if (arg == "--keys") {
      if (!value(v))
        return false;
      // substr hands over a copy of the name, so v can take the file's list while the path is
      // still being read for messages.
      if (!v.empty() && v[0] == '@' && !readKeyListFile(v.substr(1), v, error))
        return false;
      if (!parseKeyList(v, options.host.keys, error))
        return false;
      // By now v holds the keys themselves even when they came from @FILE. --keys enter@1 --keys
      // esc@2 leaves "enter@1,esc@2".
      options.keysText += (options.keysText.empty() ? "" : ",") + v;
    } else if (arg == "--until") {
      if (!value(v))
        return false;
      // parseSeconds accepts 0, which here would read as no bound at all, so it is refused
      // separately.
      if (!parseSeconds(v, options.host.untilSeconds) || options.host.untilSeconds <= 0) {
        error = "--until: '" + v + "' is not a positive number of seconds";
        return false;
      }
    } else if (arg == "--pace") {
      if (!value(v))
        return false;
      Pace pace = Pace::Period;
      if (!parsePace("--pace", v.c_str(), pace, error))
        return false;
      // Stored only after a good parse; without --pace it stays empty and startHeadlessHost uses
      // the pace from the host's settings.
      options.host.pace = pace;
    } else if (arg == "--frames") {
      if (!value(options.host.framesDir) ||
          !takeOutputName("--frames", options.host.framesDir, error))
        return false;
    } else if (arg == "--trace") {
      if (!value(options.host.tracePath) ||
          !takeOutputName("--trace", options.host.tracePath, error))
        return false;
    } else if (arg == "--wav") {
      if (!value(options.host.wavPath) || !takeOutputName("--wav", options.host.wavPath, error))
        return false;
    } else if (arg == "--video") {
      if (!value(options.videoPath))
        return false;
      if (videoContainerOf(options.videoPath) == VideoContainer::Unknown) {
        error = "--video: " + options.videoPath +
                " must end in .mkv (lossless), .mp4 (for sharing), .webm (open formats) or .gif "
                "(a looping clip)";
        return false;
      }
      if (!takeOutputName("--video", options.videoPath, error))
        return false;
    } else if (arg == "--from" || arg == "--hold") {
      // Both options may be 0: the video then starts with the run, or holds the last screen for no
      // extra time.
      double& seconds = arg == "--from" ? options.fromSeconds : options.host.videoHoldSeconds;
      if (!value(v))
        return false;
      if (!parseSeconds(v, seconds)) {
        error = arg + ": '" + v + "' is not a number of seconds";
        return false;
      }
      if (arg == "--hold" && seconds > VIDEO_HOLD_LONGEST) {
        char limit[120];
        std::snprintf(limit, sizeof limit, "--hold: '%s' is longer than the longest hold, %g s",
                      v.c_str(), VIDEO_HOLD_LONGEST);
        error = limit;
        return false;
      }
      videoOptionsGiven = true;
    } else if (arg == "--to") {
      if (!value(v))
        return false;
      if (!parseSeconds(v, options.toSeconds) || options.toSeconds <= 0) {
        error = "--to: '" + v + "' is not a positive number of seconds";
        return false;
      }
      videoOptionsGiven = true;
    } else if (arg == "--look") {
      if (!value(v))
        return false;
      if (!pictureLookNamed(v, options.look)) {
        error = "--look: '" + v + "' is no look; it can be sharp, smooth or crt";
        return false;
      }
      options.lookGiven = true;
      videoOptionsGiven = true;
    } else if (arg == "--video-size") {
      if (!value(v))
        return false;
      // Assigned either way, so a later WxH undoes an earlier native.
      options.videoNative = v == "native";
      options.videoSizeGiven = true;
      videoOptionsGiven = true;
      if (!options.videoNative && !parseSize(v, options.videoWidth, options.videoHeight)) {
        error = "--video-size: '" + v + "' is neither WxH (" + std::to_string(VIDEO_EDGE_MIN) +
                " to " + std::to_string(VIDEO_EDGE_MAX) + " each) nor native";
        return false;
      }
    } else if (programAskOf(arg) != ProgramAsk::Run) {
      // Ends the walk at once: later arguments are not read and the joint checks are skipped, so
      // --from 5 --help succeeds without --video. The caller has to look at ask before using the
      // rest.
      options.ask = programAskOf(arg);
      return true;
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  // checkVideoPart must run on every ordinary success, as it also fills in the host's bound and
  // the video's start.
  return checkVideoPart(options, videoOptionsGiven, error) && checkOutputsApart(options, error);
}
