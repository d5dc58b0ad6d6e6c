// SPDX-License-Identifier: GPL-2.0-or-later
// How the window puts a picture on the screen. In step with the display's
// refresh (a renderer with vsync) when the driver offers it for real: a
// display that reports its rate and a graphics driver that is no software
// rasteriser, or when ZEBRANIUM_VSYNC=on asks for it; else the window's own
// framebuffer, presented when the host says (ZEBRANIUM_VSYNC=off always).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/viewer/picture_scaler.h"
#include "platform/viewer/screen_picture.h"

enum class VsyncChoice : uint8_t { Auto, On, Off };

// ZEBRANIUM_VSYNC: "on", "off", or "" / "auto"; false for anything else.
bool parseVsyncChoice(const char* value, VsyncChoice& choice);

class WindowPresenter {
public:
  WindowPresenter() = default;
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;
  ~WindowPresenter() { close(); }

  // Chooses the way for window. False with SDL's reason when neither works.
  bool open(SDL_Window* window, VsyncChoice choice, std::string& error);
  // The display's refresh the presents keep step with; 0 when they do not.
  uint64_t refreshNs() const { return refreshNs_; }
  // The refresh of the display the window is on now, when in step with it;
  // true when it changed.
  bool followDisplay();

  // The window's size in pixels.
  void outputSize(int& width, int& height) const;
  // Draws the picture into the window's next frame, letterboxed, with the
  // notice over it. False when the window has no frame to draw into.
  bool draw(const ScreenPicture& picture, PictureScaler& scaler, const std::string& notice);
  // Shows the frame drawn.
  void present();
  // The frame drawn, as RGB rows; false when it cannot be read.
  bool readBack(std::vector<uint8_t>& rgb, int& width, int& height);
  // What was drawn is gone (the window was resized or its buffers lost).
  void forget() { barsOn_ = nullptr; }
  void close();

private:
  bool drawSurface(const ScreenPicture& picture, PictureScaler& scaler, const std::string& notice);
  bool drawRendered(const ScreenPicture& picture, PictureScaler& scaler, const std::string& notice);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  SDL_Rect placed_{}; // where the texture goes
  uint64_t refreshNs_ = 0;
  int refreshHz_ = 0;
  std::vector<uint32_t> composed_;
  const void* barsOn_ = nullptr; // the surface the bars were drawn on
  int barsWidth_ = 0;
  int barsHeight_ = 0;
};
