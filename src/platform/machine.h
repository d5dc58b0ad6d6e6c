// The state of the emulated PC and the host behind it. Shared by the hosts;
// the system itself sees only pc.h.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/pc.h"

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
};

extern Machine machine;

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
  // The program ends with this status: finish outputs (the live window may
  // keep the last screen up).
  virtual void finish(int status) = 0;
};

// Installs the host; the machine is reset to a PC that just booted into DOS.
void installHost(HostBackend* host, Pace pace, const std::vector<std::string>& environment);
HostBackend& currentHost();

// Pays any pacing debt now.
void settlePaceDebt();

// Key events as the keyboard controller delivers them.
void keyEvent(uint8_t scanCode, uint8_t ascii, bool pressed);

// The window was closed: Escape held down from now on, every wait returns.
void closeInput();

// 64-bit FNV-1a.
uint64_t fnv1a64(const uint8_t* data, std::size_t size);
