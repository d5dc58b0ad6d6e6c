// SPDX-License-Identifier: GPL-2.0-or-later
// The window's icon and class, so that docks and task bars show the program's
// own icon and tell its windows by its desktop entry.
#pragma once

#include <SDL.h>

// The desktop entry's name and StartupWMClass, and the window's class.
constexpr const char* WINDOW_CLASS = "org.zebranium.Zebranium";

// Before SDL starts: the class its windows get (unless the environment sets
// one already).
void chooseWindowClass();

// The generated icon, when it can be found beside the program.
void setWindowIcon(SDL_Window* window);
