#include "platform/headless/runner_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/headless/key_names.h"
#include "platform/headless/video_kind.h"
#include "platform/viewer/host_startup.h"

const char* const RUNNER_USAGE =
    "usage: zebranium-render [--data DIR|ZIP] [--keys LIST] [--until SECONDS]\n"
    "                        [--pace native|period] [--frames DIR] [--trace FILE] [--wav FILE]\n"
    "                        [--video FILE.mkv|FILE.mp4] [--video-size WxH|native]\n"
    "       zebranium-render --help | --version\n"
    "  --data DIR|ZIP   where the show's files are, or a version's zip (zebranium-pack)\n"
    "                   laid over the show's own; by default the current folder when\n"
    "                   it holds them, else ZEBRANIUM_DATA, else where they are installed\n"
    "  --keys LIST      comma-separated KEY@SECONDS[:HOLD] presses, e.g. enter@0.5,esc@40\n"
    "                   keys: esc enter up down pgup pgdn space, a letter or a digit\n"
    "  --until SECONDS  stop (exit status 3) when virtual time reaches SECONDS\n"
    "  --frames DIR     one PNG per 1/70 s of virtual time\n"
    "  --trace FILE     one line per delayMs / sleepSeconds: T KIND N MODE SCREEN DAC\n"
    "  --wav FILE       what the sound device played\n"
    "  --video FILE     the whole run as one video with its sound, one frame per 1/70 s:\n"
    "                   .mkv lossless (FFV1, FLAC), .mp4 for sharing (H.264, AAC)\n"
    "  --video-size S   WxH (default 1440x1080, the screen's 4:3 shape) or native (640x400)\n";

namespace {

bool parseSeconds(const std::string& text, double& value) {
  if (text.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value) && value >= 0 &&
         value < 1e7;
}

bool checkWritableFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    error = "--frames: " + dir + " is not a folder that can be made";
    return false;
  }
  const std::string probe = dir + "/.zebranium-write-test";
  {
    std::ofstream out(probe);
    if (!out) {
      error = "--frames: cannot write into " + dir;
      return false;
    }
  }
  std::filesystem::remove(probe, ec);
  return true;
}

// "WxH" with each edge 16 .. 8192.
bool parseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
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
    return v >= 16 && v <= 8192;
  };
  return edge(text.substr(0, x), width) && edge(text.substr(x + 1), height);
}

bool checkWritableFile(const char* option, const std::string& path, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) {
    error = std::string(option) + ": cannot write " + path;
    return false;
  }
  return true;
}

} // namespace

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
              "' (esc, enter, up, down, pgup, pgdn, space, a letter or a digit)";
      return false;
    }
    double seconds = 0;
    double holdSeconds = 0.1;
    if (!parseSeconds(when, seconds) || (!hold.empty() && !parseSeconds(hold, holdSeconds)) ||
        (item.find(':') != std::string::npos && hold.empty())) {
      error = "--keys: '" + item + "' needs a time in seconds (and an optional :HOLD in seconds)";
      return false;
    }
    ScriptedKey key;
    key.scanCode = named.scanCode;
    key.ascii = named.ascii;
    key.atUs = static_cast<uint64_t>(std::llround(seconds * 1e6));
    key.holdUs = static_cast<uint64_t>(std::llround(holdSeconds * 1e6));
    keys.push_back(key);
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return true;
}

bool parseRunnerOptions(const std::vector<std::string>& args, RunnerOptions& options,
                        std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
      if (!value(v) || !parseKeyList(v, options.host.keys, error))
        return false;
    } else if (arg == "--until") {
      if (!value(v))
        return false;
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
      options.host.pace = pace;
    } else if (arg == "--frames") {
      if (!value(options.host.framesDir) || !checkWritableFolder(options.host.framesDir, error)) {
        return false;
      }
      options.host.framesDir = std::filesystem::absolute(options.host.framesDir).string();
    } else if (arg == "--trace") {
      if (!value(options.host.tracePath) ||
          !checkWritableFile("--trace", options.host.tracePath, error)) {
        return false;
      }
      options.host.tracePath = std::filesystem::absolute(options.host.tracePath).string();
    } else if (arg == "--wav") {
      if (!value(options.host.wavPath) ||
          !checkWritableFile("--wav", options.host.wavPath, error)) {
        return false;
      }
      options.host.wavPath = std::filesystem::absolute(options.host.wavPath).string();
    } else if (arg == "--video") {
      if (!value(options.videoPath))
        return false;
      if (videoContainerOf(options.videoPath) == VideoContainer::Unknown) {
        error =
            "--video: " + options.videoPath + " must end in .mkv (lossless) or .mp4 (for sharing)";
        return false;
      }
      if (!checkWritableFile("--video", options.videoPath, error))
        return false;
      options.videoPath = std::filesystem::absolute(options.videoPath).string();
    } else if (arg == "--video-size") {
      if (!value(v))
        return false;
      options.videoNative = v == "native";
      if (!options.videoNative && !parseSize(v, options.videoWidth, options.videoHeight)) {
        error = "--video-size: '" + v + "' is neither WxH (16 to 8192 each) nor native";
        return false;
      }
    } else if (programAskOf(arg) != ProgramAsk::Run) {
      options.ask = programAskOf(arg);
      return true;
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (videoContainerOf(options.videoPath) == VideoContainer::Mp4 && !options.videoNative &&
      (options.videoWidth % 2 || options.videoHeight % 2)) {
    error = "--video-size: H.264 in yuv420p needs an even width and height";
    return false;
  }
  return true;
}
