// What the headless host lets a test see and do beside the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host.h"

struct PortAccess {
  uint16_t port;
  uint8_t value;
  bool write;
  uint64_t atUs;
};

// The log of port accesses since the host started (recordPorts) or since the
// last clear.
const std::vector<PortAccess>& headlessPortLog();
void headlessClearPortLog();

struct WaitRecord {
  uint64_t atUs;
  bool sleep; // sleepSeconds rather than delayMs
  int32_t amount;
};
const std::vector<WaitRecord>& headlessWaits();

// Machine state as it stands.
const uint8_t* headlessDac();         // 768 components, each 0..63
const uint8_t* headlessVideoMemory(); // 64000 bytes of mode 13h memory
const uint8_t* headlessTextMemory();  // 4000 bytes: character, attribute, row by row
uint8_t headlessKeyboardLatch();

// Queues a key event at a virtual time (make code; its release follows after
// holdUs). Times in the past take effect at the next wait or poll.
void headlessScheduleKey(const ScriptedKey& key);
// Sets the keyboard latch at once, as if a key event had just arrived.
void headlessSetKeyboardLatch(uint8_t scanCode);

// Sound frames captured so far (interleaved int16) with their format.
const std::vector<int16_t>& headlessAudio();
int headlessAudioRate();
int headlessAudioChannels();

// 64-bit FNV-1a, as the trace writes it.
uint64_t fnv1a64(const uint8_t* data, std::size_t size);
