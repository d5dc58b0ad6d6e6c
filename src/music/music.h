// SPDX-License-Identifier: GPL-2.0-or-later
// The music service: plays one Scream Tracker 3 module through the sound
// device the user chose in the setup dialog.
#pragma once

#include <cstdint>

struct MusicModule; // opaque to the rest of the system

// 0 after a successful call, non-zero after a failure.
extern int32_t musicError;
// One line naming the cause of the last failure ("demo.s3m: No such file or
// directory"); empty until a call fails after musicInit.
extern char musicErrorMessage[160];

// Reads the sound card variables (BLASTER, ULTRASND, INTERWAVE) and reserves
// the DMA buffer: 64 KB, or ZEBRANIUM_DMA_BUFFER_BYTES bytes when the
// environment names a size. When it cannot be reserved the program ends with
// "Can't allocate DMA buffer." and exit status 0.
void musicInit(char** environment);
void musicSetupDialog();
MusicModule* musicLoad(const char* fileName);
void musicSetAmplification(int32_t level);
void musicPlay(MusicModule* module);
void musicStop();
void musicFree(MusicModule* module);
// Stops the output and frees every module still loaded: the way out of a run
// that ends early, which need not know what was loaded.
void musicFreeAll();
