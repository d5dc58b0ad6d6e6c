// SPDX-License-Identifier: GPL-2.0-or-later
// What the host asks of the page (its Module.zebranium* functions), written
// in page_contract.cpp with the rest of the program's contract with the page.
#pragma once

#include <cstdint>
#include <string>

// Gives control to the browser for about ms (0: one turn of its event loop).
void pageSleep(double ms);
// Gives control to the browser until a key event arrives or ms pass.
void pageWaitInput(double ms);
bool pageAudioAvailable();
bool pageAudioOpen(int rate, int channels);
void pageAudioStart();
void pageAudioStop();
void pageAudioClose();
void pageEnded(int status);
// The text screen waits for keys, or no longer.
void pageKeysWanted(bool wanted);
// The viewer's status has a new text the page did not ask for (a part's name).
void pageStatusChanged();
// Never returns: the program stays where it ended, its memory (the last
// screen) kept for the page to draw.
void pageHalt();
// A PNG file of 8-bit samples, palette indices (channels 1, with colours
// entries of palette) or RGB (3), made by the browser.
bool pageWritePng(const std::string& path, int width, int height, int channels,
                  const uint8_t* pixels, const uint8_t* palette, int colours);
