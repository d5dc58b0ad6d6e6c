// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/viewer/viewer_settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/files/os_calls.h"
#include "platform/viewer/viewer_keys.h"

namespace {

// A whole decimal number and nothing else.
bool wholeNumber(const std::string& text, long& value) {
  if (text.empty())
    return false;
  // strtol reports a number out of range through errno but never clears it, so a value left from
  // an earlier call would refuse a good number.
  errno = 0;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  // The end must be the text's own, which refuses "12a"; leading blanks are skipped by strtol, so
  // "100, 50" still reads as a pair. The int range is what lets callers cast the value without
  // loss.
  return errno == 0 && end && *end == '\0' && value >= INT_MIN && value <= INT_MAX;
}

bool yesNo(const std::string& value, bool& on) {
  // The words must match exactly, capitals included; when none does, on keeps its value.
  for (const char* yes : {"yes", "true", "on", "1"}) {
    if (value == yes) {
      on = true;
      return true;
    }
  }
  for (const char* no : {"no", "false", "off", "0"}) {
    if (value == no) {
      on = false;
      return true;
    }
  }
  return false;
}

// "-6 dB", "-6" or "off", on a step of the volume.
bool volume(const std::string& value, int& db) {
  if (value == "off") {
    db = VOLUME_OFF;
    return true;
  }
  std::string number = value;
  const std::string unit = "dB";
  // A bare "dB" is not longer than the unit, so it stays whole and fails as a number below.
  if (number.size() > unit.size() &&
      number.compare(number.size() - unit.size(), unit.size(), unit) == 0) {
    number.erase(number.size() - unit.size());
    while (!number.empty() && number.back() == ' ')
      number.pop_back();
  }
  long n = 0;
  // The remainder of a negative number is negative or zero, so the test is against 0: -7 % 3 is -1
  // and is refused, -6 % 3 is 0. Unlike the slider's value, one from the file is not rounded. -48
  // is refused too, as silence is written "off".
  if (!wholeNumber(number, n) || n > 0 || n < VOLUME_LOWEST_DB || n % VOLUME_STEP_DB != 0)
    return false;
  db = static_cast<int>(n);
  return true;
}

bool pair(const std::string& value, char separator, long& a, long& b) {
  // Splits at the first separator; a second one stays in the right half and fails there, as in
  // "1x2x3".
  const size_t at = value.find(separator);
  return at != std::string::npos && wholeNumber(value.substr(0, at), a) &&
         wholeNumber(value.substr(at + 1), b);
}

std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

} // namespace

bool parseWindowSize(const std::string& value, int& width, int& height, std::string& error) {
  // The numbers are gathered in locals, so width and height keep their values when the text is
  // refused.
  long w = 0;
  long h = 0;
  if (!pair(value, 'x', w, h) || w < WINDOW_MIN_WIDTH || h < WINDOW_MIN_HEIGHT ||
      w > WINDOW_MAX_EDGE || h > WINDOW_MAX_EDGE) {
    error = quoted(value) + " is no window size; it can be WIDTHxHEIGHT from " +
            std::to_string(WINDOW_MIN_WIDTH) + "x" + std::to_string(WINDOW_MIN_HEIGHT) + " to " +
            std::to_string(WINDOW_MAX_EDGE) + "x" + std::to_string(WINDOW_MAX_EDGE);
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

ViewerSettings readViewerSettings(const SettingsFile& file,
                                  std::vector<SettingsProblem>& problems) {
  // Where a key comes twice, the later value that can be taken wins; a refused line never resets a
  // has flag.
  ViewerSettings s;
  int number = 0;
  for (const SettingsLine& line : file.lines) {
    // Counted before lines without a key are skipped, so a problem carries the line's place in the
    // file, from 1.
    ++number;
    if (line.key.empty())
      continue;
    const std::string& key = line.key;
    const std::string& value = line.value;
    auto refuse = [&](const std::string& can) {
      problems.push_back(
          {number, key + " is " + quoted(value) + "; it can be " + can + " (the line is ignored)"});
    };
    if (key == SETTING_VOLUME) {
      if (volume(value, s.volumeDb))
        s.hasVolume = true;
      else
        refuse("0 dB down to " + std::to_string(VOLUME_LOWEST_DB) + " dB in steps of " +
               std::to_string(VOLUME_STEP_DB) + ", or off");
    } else if (key == SETTING_MUTE || key == SETTING_FULLSCREEN) {
      bool on = false;
      if (!yesNo(value, on)) {
        refuse("yes or no");
      } else if (key == SETTING_MUTE) {
        s.hasMute = true;
        s.mute = on;
      } else {
        s.hasFullscreen = true;
        s.fullscreen = on;
      }
    } else if (key == SETTING_WINDOW) {
      std::string error;
      if (parseWindowSize(value, s.width, s.height, error))
        s.hasWindow = true;
      else
        refuse("WIDTHxHEIGHT, at least " + std::to_string(WINDOW_MIN_WIDTH) + "x" +
               std::to_string(WINDOW_MIN_HEIGHT));
    } else if (key == SETTING_POSITION) {
      long x = 0;
      long y = 0;
      // Negative places are taken, as a display may lie left of or above the desktop's origin. The
      // limits of 65536 either way are only a rough bound; placeWindow checks the place against
      // the displays present.
      if (pair(value, ',', x, y) && x > -WINDOW_MAX_EDGE * 4 && x < WINDOW_MAX_EDGE * 4 &&
          y > -WINDOW_MAX_EDGE * 4 && y < WINDOW_MAX_EDGE * 4) {
        s.hasPosition = true;
        s.x = static_cast<int>(x);
        s.y = static_cast<int>(y);
      } else {
        refuse("X,Y on the desktop");
      }
    } else if (key == SETTING_DISPLAY) {
      long n = 0;
      // Whether the display exists is not known here; placeWindow falls back to display 0 when it
      // does not.
      if (wholeNumber(value, n) && n >= 0 && n < 64) {
        s.hasDisplay = true;
        s.display = static_cast<int>(n);
      } else {
        refuse("the number of a display, 0 for the first");
      }
    } else if (key == SETTING_LOOK) {
      if (pictureLookNamed(value, s.look))
        s.hasLook = true;
      else
        refuse("sharp, smooth or crt");
    } else {
      problems.push_back({number, "no setting is called " + quoted(key) + "; it is kept as it is"});
    }
  }
  return s;
}

std::string volumeSetting(int db) {
  // The reader refuses values between steps, so db has to be on one: -7 would be written as "-7
  // dB" and not be taken on the next run.
  return db <= VOLUME_OFF ? "off" : std::to_string(db) + " dB";
}

std::string yesNoSetting(bool on) {
  return on ? "yes" : "no";
}

std::string sizeSetting(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string positionSetting(int x, int y) {
  return std::to_string(x) + "," + std::to_string(y);
}

std::string newSettingsText() {
  // The limits and names are spelled out in this text, so it has to be changed together with
  // VOLUME_LOWEST_DB, VOLUME_STEP_DB and the values readViewerSettings takes.
  return "# zebranium remembers these between runs; \"key = value\", one a line.\n"
         "# volume: 0 dB down to -45 dB in steps of 3, or off; mute, fullscreen: yes or no;\n"
         "# window: WIDTHxHEIGHT; position: X,Y; display: 0 for the first;\n"
         "# look: sharp, smooth or crt.\n";
}

std::string viewerSettingsPath() {
  const std::string folder = settingsFolder();
  // Without the test an empty folder would give "/zebranium/settings", a path at the root.
  return folder.empty() ? "" : folder + "/zebranium/settings";
}
