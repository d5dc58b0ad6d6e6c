// SPDX-License-Identifier: GPL-2.0-or-later
// What a host sees of the emulated PC: the backend it installs behind pc.h and
// the few calls it drives the machine with. The machine's state itself is
// private to machine.cpp; the system sees only pc.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/fnv1a.h"
#include "platform/pc/host.h"
#include "platform/pc/pc.h"

// What a host provides behind the machine.
class HostBackend {
public:
  virtual ~HostBackend() = default;
  virtual uint64_t nowNs() = 0;
  // Let period time pass that emulated accesses have cost.
  virtual void payDebt(uint64_t ns) = 0;
  // A wait of the program: delayMs / sleepSeconds.
  virtual void wait(bool sleep, int32_t amount, uint64_t ns) = 0;
  // A poll of port 0x60: take input, keep the screen presented.
  virtual void poll() = 0;
  // Sleep until the key buffer holds a key; false when none will ever come.
  virtual bool waitForKey() = 0;
  virtual void portAccessed(uint16_t port, uint8_t value, bool write) {
    (void)port;
    (void)value;
    (void)write;
  }
  virtual bool audioAvailable() = 0;
  virtual bool audioOpen(int rate, int channels, AudioPull pull, void* user) = 0;
  virtual void audioStart() = 0;
  virtual void audioStop() = 0;
  virtual void audioClose() = 0;
  // Why the last audioOpen failed; "" when the host does not say.
  virtual const char* audioError() { return ""; }
  // The program ends with this status: finish outputs (the live window may
  // keep the last screen up).
  virtual void finish(int status) = 0;
  // Notes of the program (pc.h): none of them changes the machine.
  virtual void partBegins(const char* name) { (void)name; }
  virtual void awaitsKey(uint8_t scanCode, const char* note) {
    (void)scanCode;
    (void)note;
  }
};

// Installs the host; the machine is reset to a PC that just booted into DOS.
void installHost(HostBackend* host, Pace pace, const std::vector<std::string>& environment);
HostBackend& currentHost();

// Key events as the keyboard controller delivers them.
void keyEvent(uint8_t scanCode, uint8_t ascii, bool pressed);

// The window was closed: Escape held down from now on, every wait returns.
void closeInput();
bool machineInputClosed();
// Whether the BIOS key buffer holds a key press.
bool machineKeyWaiting();

// The last key event on port 0x60, and setting it as if one had just arrived.
uint8_t machineKeyboardLatch();
void machineSetKeyboardLatch(uint8_t scanCode);

// Bumped by every visible change (screen memory, DAC, mode): a host presents
// when it differs from the count it last presented.
uint64_t machineChangeCount();

// What the program told the host's standard error beside the DOS console
// (hostWriteError), since the host was installed.
const std::string& machineHostNotes();
void machineClearHostNotes();
// A run played unseen behind a jump: what it writes to the console reaches
// the emulated screen (and the host's notes) but not the host's standard
// output and error.
void machineSetConsoleQuiet(bool quiet);
// Writes onto the emulated screen at the cursor as the BIOS teletype does,
// and nowhere else.
void machineTeletype(const char* text);

// The screen as it stands.
constexpr uint32_t MACHINE_TEXT_BYTES = TEXT_ROWS * TEXT_COLUMNS * 2;
constexpr uint32_t MACHINE_DAC_BYTES = 768;
const uint8_t* machineVideoMemory(); // VGA_BYTES of mode 13h memory
const uint8_t* machineTextMemory();  // character, attribute, row by row
const uint8_t* machineDac();         // 256 entries of three components, each 0..63
