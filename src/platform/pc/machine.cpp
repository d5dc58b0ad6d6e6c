// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC: ports, DAC, video memory, BIOS video services, console,
// keyboard and clock, all charged their period cost.
#include "platform/pc/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/pc/console_font.h"
#include "platform/pc/pace.h"
#include "platform/pc/vga_defaults.h"

namespace {

struct Machine {
  uint8_t videoMode = VIDEO_MODE_TEXT;
  uint8_t videoMemory[0x10000] = {};                     // the 64 KiB window at 0xA0000
  uint8_t textMemory[TEXT_ROWS * TEXT_COLUMNS * 2] = {}; // 0xB8000: character, attribute
  uint8_t dac[768] = {};
  uint8_t dacWriteIndex = 0;
  uint8_t dacComponent = 0; // 0 red, 1 green, 2 blue of the selected entry
  int cursorRow = 0;
  int cursorColumn = 0;
  uint8_t outputColour = 7; // colour of the run-time's text output
  uint8_t keyboardLatch = 0;
  std::deque<int> keyBuffer;
  bool inputClosed = false; // the window was closed: Escape held for ever
  Pace pace = Pace::Period;
  uint64_t paceDebtNs = 0;
  uint64_t changeCount = 0; // bumped by every visible change, for presentation
  std::vector<std::string> environmentStrings;
  std::vector<char*> environmentPointers;
  std::string hostNotes; // what hostWriteError told the host's standard error
  bool consoleQuiet = false;
};

Machine machine;

// Borrowed, not owned: nothing here deletes it, and it must outlive every call that goes through
// currentHost.
HostBackend* host = nullptr;

// As shown: teletype-in-mode-13h (DOS writes on the graphics screen in 8x8 cells, colour 7)
constexpr int GRAPHICS_TEXT_COLUMNS = 40; // the BIOS's 8x8 cells in mode 13h, 25 rows as in text
constexpr uint8_t TELETYPE_GRAPHICS_COLOUR = 7;

// Owed time is paid at least every millisecond, so that long stretches of
// drawing without a wait or a poll still move the clock (and the frames) on.
constexpr uint64_t PACE_SETTLE_NS = 1000000;

// Declared early because charge needs it, while its body needs currentHost, which is defined
// further down.
void settlePaceDebt();

// Small costs are collected so the host is not called for each byte. At 450 ns a byte, 2222
// accesses owe 999,900 ns and stay pending; the next one makes 1,000,350 ns and the whole sum is
// paid.
void charge(uint64_t ns) {
  if (machine.pace == Pace::Period) {
    machine.paceDebtNs += ns;
    if (machine.paceDebtNs >= PACE_SETTLE_NS)
      settlePaceDebt();
  }
}

void touched() {
  ++machine.changeCount;
}

int textRows() {
  return TEXT_ROWS;
}
int textColumns() {
  return machine.videoMode == VIDEO_MODE_GRAPHICS ? GRAPHICS_TEXT_COLUMNS : TEXT_COLUMNS;
}

// Does no range check: callers must keep the row in 0..24 and the column in 0..79. Cell (1, 0)
// starts at byte 160.
uint8_t* cell(int row, int column) {
  return machine.textMemory + (row * TEXT_COLUMNS + column) * 2;
}

// One 8x8 character cell of mode 13h: foreground where the glyph has a bit,
// background 0 elsewhere, as the BIOS writes characters in graphics modes.
void drawGraphicsCharacter(int row, int column, uint8_t character, uint8_t colour) {
  const uint8_t* glyph = smallGlyph(character);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The last cell, row 24 and column 39, ends at 199 * 320 + 312 + 7 = 63999, the final
      // visible byte, so a cursor within 40x25 stays inside the window.
      const uint32_t offset = static_cast<uint32_t>((row * 8 + y) * 320 + column * 8 + x);
      machine.videoMemory[offset] = (glyph[y] & (0x80 >> x)) ? colour : 0;
    }
  }
}

void scrollUp() {
  if (machine.videoMode == VIDEO_MODE_GRAPHICS) {
    // Rows 1-24 move up one cell height, 2560 bytes. Source and destination overlap, hence
    // memmove. The cursor is left to the caller.
    std::memmove(machine.videoMemory, machine.videoMemory + 320 * 8, 320 * 8 * 24);
    std::memset(machine.videoMemory + 320 * 8 * 24, 0, 320 * 8);
  } else {
    std::memmove(machine.textMemory, machine.textMemory + TEXT_COLUMNS * 2,
                 TEXT_COLUMNS * 2 * (TEXT_ROWS - 1));
    for (int c = 0; c < TEXT_COLUMNS; ++c) {
      cell(TEXT_ROWS - 1, c)[0] = ' ';
      cell(TEXT_ROWS - 1, c)[1] = TEXT_ATTRIBUTE_DEFAULT;
    }
  }
  touched();
}

void lineFeed() {
  // On the bottom row the cursor stays put and the contents move instead, so cursorRow never
  // passes the last row here.
  if (machine.cursorRow + 1 >= textRows()) {
    scrollUp();
  } else {
    ++machine.cursorRow;
  }
}

// Writes one character at the cursor and moves the cursor on. The teletype
// keeps the cell's attribute; the run-time's text output sets it.
void putCharacter(uint8_t character, int attribute, uint8_t graphicsColour) {
  if (machine.videoMode == VIDEO_MODE_GRAPHICS) {
    drawGraphicsCharacter(machine.cursorRow, machine.cursorColumn, character, graphicsColour);
  } else {
    uint8_t* c = cell(machine.cursorRow, machine.cursorColumn);
    c[0] = character;
    // A negative attribute means "leave the cell's colour alone"; teletype passes -1 for this.
    if (attribute >= 0)
      c[1] = static_cast<uint8_t>(attribute);
  }
  touched();
  // The wrap happens right after the last column is written, not before the next character, so
  // filling the bottom right cell scrolls the screen at once.
  if (++machine.cursorColumn >= textColumns()) {
    machine.cursorColumn = 0;
    lineFeed();
  }
}

// The BIOS teletype as the DOS console drives it: a line break of the text
// stream is carriage return plus line feed.
void teletype(const char* text) {
  for (const char* p = text; *p; ++p) {
    const uint8_t ch = static_cast<uint8_t>(*p);
    switch (ch) {
    case '\n':
      machine.cursorColumn = 0;
      lineFeed();
      break;
    case '\r':
      machine.cursorColumn = 0;
      break;
    case '\b':
      // Backspace only moves the cursor: the character stays, and column 0 does not go back to the
      // row above.
      if (machine.cursorColumn > 0)
        --machine.cursorColumn;
      break;
    case '\a':
      break;
    default:
      putCharacter(ch, -1, TELETYPE_GRAPHICS_COLOUR);
    }
  }
}

// Clears both memories whichever mode is chosen, so nothing of the old screen returns on a later
// switch. Keyboard state, pacing debt and outputColour are not touched.
void resetScreen(uint8_t mode) {
  machine.videoMode = mode;
  std::memset(machine.videoMemory, 0, sizeof machine.videoMemory);
  for (int i = 0; i < TEXT_ROWS * TEXT_COLUMNS; ++i) {
    machine.textMemory[i * 2] = ' ';
    machine.textMemory[i * 2 + 1] = TEXT_ATTRIBUTE_DEFAULT;
  }
  loadDefaultDac(mode, machine.dac);
  machine.dacWriteIndex = 0;
  machine.dacComponent = 0;
  machine.cursorRow = 0;
  machine.cursorColumn = 0;
  touched();
}

} // namespace

// Sets back everything a previous run could leave behind except changeCount, which keeps rising
// through resetScreen, so the fresh screen counts as a change too.
void installHost(HostBackend* newHost, Pace pace, const std::vector<std::string>& environment) {
  host = newHost;
  machine.pace = pace;
  machine.paceDebtNs = 0;
  machine.keyboardLatch = 0;
  machine.keyBuffer.clear();
  machine.inputClosed = false;
  machine.outputColour = 7;
  machine.hostNotes.clear();
  resetScreen(VIDEO_MODE_TEXT);
  machine.environmentStrings = environment;
  machine.environmentPointers.clear();
  // The pointers are taken only after the strings have reached their final place in the machine;
  // the closing null marks the end for readers of processEnvironment.
  for (std::string& s : machine.environmentStrings)
    machine.environmentPointers.push_back(s.data());
  machine.environmentPointers.push_back(nullptr);
}

HostBackend& currentHost() {
  if (!host) {
    std::fprintf(stderr, "zebranium: no host has been started\n");
    std::abort();
  }
  return *host;
}

namespace {

// Pays any pacing debt now.
void settlePaceDebt() {
  if (machine.paceDebtNs == 0)
    return;
  const uint64_t debt = machine.paceDebtNs;
  // Zeroed before the host is called, so that a host that comes back into the machine while paying
  // does not find the same debt again.
  machine.paceDebtNs = 0;
  currentHost().payDebt(debt);
}

} // namespace

// The latch follows presses and releases, the buffer presses only. Space (0x39, ASCII 0x20)
// latches 0x39 and queues 0x3920; its release latches 0xB9 and queues nothing. With 16 keys
// waiting a new press still reaches the latch but is dropped from the buffer.
void keyEvent(uint8_t scanCode, uint8_t ascii, bool pressed) {
  if (machine.inputClosed)
    return;
  // As shown: latch-last-event (port 0x60 holds the last key event until the next)
  machine.keyboardLatch = pressed ? scanCode : static_cast<uint8_t>(scanCode | SCAN_RELEASE);
  if (pressed && machine.keyBuffer.size() < 16) {
    machine.keyBuffer.push_back((scanCode << 8) | ascii);
  }
}

bool machineInputClosed() {
  return machine.inputClosed;
}
bool machineKeyWaiting() {
  return !machine.keyBuffer.empty();
}
uint8_t machineKeyboardLatch() {
  return machine.keyboardLatch;
}
// Leaves the key buffer alone, and unlike keyEvent it works after closeInput as well.
void machineSetKeyboardLatch(uint8_t scanCode) {
  machine.keyboardLatch = scanCode;
}
uint64_t machineChangeCount() {
  return machine.changeCount;
}
const uint8_t* machineVideoMemory() {
  return machine.videoMemory;
}
const uint8_t* machineTextMemory() {
  return machine.textMemory;
}
const uint8_t* machineDac() {
  return machine.dac;
}

void finishHost(int status) {
  currentHost().finish(status);
}

// From here on keyEvent ignores its input, which keeps Escape in the latch. Keys already buffered
// remain, and keyboardPoll hands them out before it reports KEY_CLOSED.
void closeInput() {
  machine.keyboardLatch = SCAN_ESCAPE;
  machine.inputClosed = true;
}

// ---- ports -------------------------------------------------------------------

void portOut(uint16_t port, uint8_t value) {
  charge(PACE_PORT_NS);
  // The host hears of the access before the DAC changes, so during this call it still sees the old
  // palette.
  currentHost().portAccessed(port, value, true);
  if (port == PORT_DAC_WRITE_INDEX) {
    machine.dacWriteIndex = value;
    // A new index always restarts at red, even if the previous entry had received only one or two
    // components.
    machine.dacComponent = 0;
  } else if (port == PORT_DAC_DATA) {
    // As shown: dac-six-bits (six bits a component; the index moves on and wraps)
    machine.dac[machine.dacWriteIndex * 3 + machine.dacComponent] = value & 0x3F;
    if (++machine.dacComponent == 3) {
      machine.dacComponent = 0;
      ++machine.dacWriteIndex; // wraps after entry 255
    }
    touched();
  }
}

// Ports other than the keyboard's read as 0xFF. The latch is read after the poll, so a key that
// the host delivers during it is seen by this same read.
uint8_t portIn(uint16_t port) {
  charge(PACE_PORT_NS);
  uint8_t value = 0xFF;
  if (port == PORT_KEYBOARD_DATA) {
    // A poll: the time owed is paid and the host takes its input.
    settlePaceDebt();
    currentHost().poll();
    value = machine.keyboardLatch;
  }
  currentHost().portAccessed(port, value, false);
  return value;
}

// ---- BIOS video --------------------------------------------------------------

void biosSetVideoMode(uint8_t mode) {
  // An unknown mode leaves the screen and palette as they are.
  if (mode != VIDEO_MODE_TEXT && mode != VIDEO_MODE_GRAPHICS)
    return;
  resetScreen(mode);
}

uint8_t biosVideoMode() {
  return machine.videoMode;
}

// ---- video memory ------------------------------------------------------------

uint8_t vgaReadByte(uint32_t offset) {
  charge(PACE_VIDEO_BYTE_NS);
  return offset < sizeof machine.videoMemory ? machine.videoMemory[offset] : 0;
}

void vgaWriteByte(uint32_t offset, uint8_t value) {
  charge(PACE_VIDEO_BYTE_NS);
  if (offset < sizeof machine.videoMemory) {
    machine.videoMemory[offset] = value;
    touched();
  }
}

void vgaCopyIn(uint32_t offset, const uint8_t* source, uint32_t count) {
  // The full count is charged even when the copy is clipped. At offset 0xFFF0 with count 32 there
  // is room for 16 bytes: 16 are copied and 7200 ns are owed.
  charge(PACE_VIDEO_BLOCK_BYTE_NS * count);
  if (offset >= sizeof machine.videoMemory)
    return;
  const uint32_t room = static_cast<uint32_t>(sizeof machine.videoMemory) - offset;
  std::memcpy(machine.videoMemory + offset, source, count < room ? count : room);
  touched();
}

// ---- text screen -------------------------------------------------------------

void textPutCell(int row, int column, uint8_t character, uint8_t attribute) {
  if (row < 0 || row >= TEXT_ROWS || column < 0 || column >= TEXT_COLUMNS)
    return;
  charge(2 * PACE_VIDEO_BYTE_NS);
  cell(row, column)[0] = character;
  cell(row, column)[1] = attribute;
  touched();
}

uint8_t textCellCharacter(int row, int column) {
  if (row < 0 || row >= TEXT_ROWS || column < 0 || column >= TEXT_COLUMNS)
    return 0;
  return cell(row, column)[0];
}

uint8_t textCellAttribute(int row, int column) {
  if (row < 0 || row >= TEXT_ROWS || column < 0 || column >= TEXT_COLUMNS)
    return 0;
  return cell(row, column)[1];
}

// Clamps to the current mode's grid: column 60 stays 60 in text mode but becomes 39 in mode 13h.
// The cell and pixel helpers rely on this range.
void textSetCursor(int row, int column) {
  machine.cursorRow = row < 0 ? 0 : (row >= textRows() ? textRows() - 1 : row);
  machine.cursorColumn = column < 0 ? 0 : (column >= textColumns() ? textColumns() - 1 : column);
  touched();
}

int textCursorRow() {
  return machine.cursorRow;
}
int textCursorColumn() {
  return machine.cursorColumn;
}

// The whole byte is kept because its use depends on the mode at output: 0x1F gives attribute 0x0F
// in text mode and colour index 31 in mode 13h.
void textColour(uint8_t colour) {
  machine.outputColour = colour;
}

void textPosition(int row, int column) {
  textSetCursor(row - 1, column - 1);
}

// Only '\n' is a control character here; '\r', '\b' and '\a' are drawn as glyphs, unlike in
// teletype. Nothing goes to the process's standard output.
void textOutput(const char* text) {
  for (const char* p = text; *p; ++p) {
    const uint8_t ch = static_cast<uint8_t>(*p);
    if (ch == '\n') {
      machine.cursorColumn = 0;
      lineFeed();
      continue;
    }
    // Text mode: the colour on black; mode 13h: the colour index.
    putCharacter(ch, machine.outputColour & 0x0F, machine.outputColour);
  }
}

// ---- console -----------------------------------------------------------------

void consoleWrite(const char* text) {
  if (!machine.consoleQuiet)
    std::fputs(text, stdout);
  teletype(text);
}

void consoleFlush() {
  if (!machine.consoleQuiet)
    std::fflush(stdout);
}

void consoleWriteError(const char* text) {
  if (!machine.consoleQuiet) {
    std::fflush(stdout);
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
  teletype(text);
}

void hostWriteError(const char* text) {
  if (!machine.consoleQuiet) {
    std::fflush(stdout);
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
  machine.hostNotes += text;
}

void machineSetConsoleQuiet(bool quiet) {
  machine.consoleQuiet = quiet;
}

const std::string& machineHostNotes() {
  return machine.hostNotes;
}

void machineClearHostNotes() {
  machine.hostNotes.clear();
}

void machineTeletype(const char* text) {
  teletype(text);
}

void hostPartBegins(const char* name) {
  currentHost().partBegins(name);
}

void hostAwaitsKey(uint8_t scanCode, const char* note) {
  currentHost().awaitsKey(scanCode, note);
}

// ---- keyboard ----------------------------------------------------------------

int keyboardPoll() {
  settlePaceDebt();
  currentHost().poll();
  // Buffered keys go first, so closing the input loses no press that came before it.
  if (machine.keyBuffer.empty())
    return machine.inputClosed ? KEY_CLOSED : KEY_NONE;
  const int key = machine.keyBuffer.front();
  machine.keyBuffer.pop_front();
  return key;
}

// After waitForKey returns true the buffer is polled again rather than assumed full, and the loop
// goes on if it is still empty.
int keyboardWait() {
  settlePaceDebt();
  for (;;) {
    const int key = keyboardPoll();
    if (key != KEY_NONE)
      return key;
    if (!currentHost().waitForKey())
      return KEY_CLOSED;
  }
}

// ---- clock -------------------------------------------------------------------

void clockDelayMs(int32_t ms) {
  settlePaceDebt();
  const uint64_t ns = ms > 0 ? static_cast<uint64_t>(ms) * 1000000ULL : 0;
  // Zero and negative delays, and any delay once the input is closed, still reach the host with
  // the requested amount but no time to pass.
  currentHost().wait(false, ms, machine.inputClosed ? 0 : ns);
}

void clockSleepSeconds(int32_t seconds) {
  settlePaceDebt();
  const uint64_t ns = seconds > 0 ? static_cast<uint64_t>(seconds) * 1000000000ULL : 0;
  currentHost().wait(true, seconds, machine.inputClosed ? 0 : ns);
}

// Does not settle the debt, so under Pace::Period up to a millisecond of owed time may not show
// yet.
uint64_t clockNowUs() {
  return currentHost().nowNs() / 1000;
}

// ---- process -----------------------------------------------------------------

char** processEnvironment() {
  return machine.environmentPointers.data();
}

void processExit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  // The host finishes while the process is still whole; std::exit comes after it and runs the
  // static destructors.
  currentHost().finish(status);
  std::exit(status);
}

// ---- sound -------------------------------------------------------------------

bool audioAvailable() {
  return currentHost().audioAvailable();
}
bool audioOpen(int rate, int channels, AudioPull pull, void* user) {
  return currentHost().audioOpen(rate, channels, pull, user);
}
void audioStart() {
  currentHost().audioStart();
}
void audioStop() {
  currentHost().audioStop();
}
void audioClose() {
  currentHost().audioClose();
}
const char* audioError() {
  return currentHost().audioError();
}
