// SPDX-License-Identifier: GPL-2.0-or-later
// The slice of a mid-1990s PC that the show talks to: I/O ports, the video
// BIOS, VGA memory, the DOS console, the keyboard, the clock, the process
// environment and a sound output. The system reaches the hardware only
// through these calls; which host stands behind them (a window or the
// headless runner) is chosen once at start-up (host.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- I/O ports -------------------------------------------------------------
constexpr uint16_t PORT_KEYBOARD_DATA = 0x60;
constexpr uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t PORT_DAC_DATA = 0x3C9;

void portOut(uint16_t port, uint8_t value);
uint8_t portIn(uint16_t port);

// ---- Video BIOS (int 10h) --------------------------------------------------
constexpr uint8_t VIDEO_MODE_TEXT = 0x03;     // 80x25 colour text
constexpr uint8_t VIDEO_MODE_GRAPHICS = 0x13; // 320x200, 256 colours

// AH = 0: set the mode, clear the screen, load the mode's default palette,
// cursor to the top left.
void biosSetVideoMode(uint8_t mode);
uint8_t biosVideoMode();

// ---- VGA memory at 0xA0000 (mode 13h) --------------------------------------
constexpr uint32_t VGA_WIDTH = 320;
constexpr uint32_t VGA_HEIGHT = 200;
constexpr uint32_t VGA_BYTES = VGA_WIDTH * VGA_HEIGHT;

// One byte at a time; offsets past 0xFFFF are outside the window and ignored
// (a read gives 0).
uint8_t vgaReadByte(uint32_t offset);
void vgaWriteByte(uint32_t offset, uint8_t value);
// A block move into video memory (rep movs); charged per byte.
void vgaCopyIn(uint32_t offset, const uint8_t* source, uint32_t count);

// ---- Text screen (mode 3) --------------------------------------------------
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
constexpr uint8_t TEXT_ATTRIBUTE_DEFAULT = 0x07; // light grey on black

// Direct access to the character/attribute cells, rows and columns from 0.
void textPutCell(int row, int column, uint8_t character, uint8_t attribute);
uint8_t textCellCharacter(int row, int column);
uint8_t textCellAttribute(int row, int column);
// BIOS cursor, rows and columns from 0.
void textSetCursor(int row, int column);
int textCursorRow();
int textCursorColumn();

// Text output for the current video mode, as the run-time library offers it:
// a colour (0..15 in text mode), a position counted from 1, and a string
// written there ('\n' moves to the start of the next row).
void textColour(uint8_t colour);
void textPosition(int row, int column);
void textOutput(const char* text);

// ---- DOS console -----------------------------------------------------------
// Standard output: goes to the process's real standard output (buffered as
// stdio buffers it) and through the BIOS teletype onto the emulated screen.
void consoleWrite(const char* text);
void consoleFlush();
// Standard error: the real standard error and the emulated screen.
void consoleWriteError(const char* text);
// The host's own standard error alone, for a note that DOS never printed:
// the emulated screen stays as the program left it.
void hostWriteError(const char* text);

// ---- Notes to the host -----------------------------------------------------
// Nothing on the machine changes with these; a host may tell its user or
// mark its recording.
// The part of the run that begins now, named in the program's own words: a
// recording host marks it as a chapter.
void hostPartBegins(const char* name);
// From now on only a press of this key (set-1 make code) moves the program
// on; `note` says why in its own words. A host whose input is scripted says
// so once when no such press is still to come.
void hostAwaitsKey(uint8_t scanCode, const char* note);

// ---- Keyboard --------------------------------------------------------------
// Port 0x60 gives the set-1 scan code of the last key event. Beside it, the
// BIOS keyboard buffer holds key presses for programs that read keys.
constexpr uint8_t SCAN_ESCAPE = 0x01;
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_SPACE = 0x39;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PAGE_UP = 0x49;
constexpr uint8_t SCAN_PAGE_DOWN = 0x51;
constexpr uint8_t SCAN_RELEASE = 0x80; // or'ed into the make code

// Key presses as the BIOS buffer gives them: scan code in the high byte,
// ASCII (0 for extended keys) in the low byte.
constexpr int KEY_NONE = -1;
constexpr int KEY_CLOSED = -2; // the window was closed / input has ended
int keyboardPoll();            // next buffered key press or KEY_NONE, never blocks
int keyboardWait();            // sleeps until a key press arrives; KEY_CLOSED when none ever will
inline uint8_t keyScanCode(int key) {
  return static_cast<uint8_t>((key >> 8) & 0xFF);
}

// ---- Clock -----------------------------------------------------------------
// Both sleep (the process is idle) and keep the screen presented.
void clockDelayMs(int32_t ms);
void clockSleepSeconds(int32_t seconds);
// Microseconds since the machine started (virtual on the headless host).
uint64_t clockNowUs();

// ---- Files -----------------------------------------------------------------
// A file opened for binary reading ("rb"), but only when it is a regular file:
// a FIFO, a device or a directory is refused at once, and a FIFO is never
// waited on. Null when refused or when it cannot be opened; `reason` then says
// why (FILE_NOT_REGULAR, or the system's message for the error).
constexpr const char* FILE_NOT_REGULAR = "not a regular file";
std::FILE* fileOpenRead(const char* fileName, const char*& reason);

// ---- Process ---------------------------------------------------------------
// The environment as DOS hands it to a program ("NAME=value" strings, ending
// with a null pointer).
char** processEnvironment();
// Ends the program with an exit status; the host finishes its outputs first.
[[noreturn]] void processExit(int status);

// ---- Sound output ----------------------------------------------------------
// A stream of signed 16-bit interleaved frames at a rate and channel count of
// the caller's choice. The host pulls from `pull` beside the main flow (an
// audio thread live; in virtual time on the headless host) from audioStart to
// audioStop. `pull` must fill all `frames` frames.
using AudioPull = void (*)(void* user, int16_t* out, int frames);
bool audioAvailable();
bool audioOpen(int rate, int channels, AudioPull pull, void* user);
void audioStart();
void audioStop(); // returns once no pull is running or will run
void audioClose();
// Why the last audioOpen failed, as the host tells it; "" when it gives no
// reason.
const char* audioError();
