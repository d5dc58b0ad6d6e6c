// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/live/window_presenter.h"

#include <cstring>

#include "platform/viewer/notice_bar.h"
#include "platform/viewer/picture_geometry.h"

namespace {

// Puts a scaled picture on the window by one of two ways, chosen in open and held in renderer_: a
// vsynced SDL renderer with a streaming texture, or, when renderer_ is null, the window's own
// surface. Drawing, presenting, measuring and reading back each branch on that pointer. A frame is
// drawn first and then presented, and open must have succeeded before either. The refresh period
// stays 0 on the surface way, which tells callers that presents keep no step with the display.
constexpr uint64_t SECOND_NS = 1000000000ULL;
constexpr int FALLBACK_HZ = 60; // a forced renderer on a display that reports no rate

// A renderer whose pixels a processor draws: vsync there is a timer, and
// every frame costs the processor what the framebuffer would not.
bool drawnInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  // A renderer that cannot be queried or has no name counts as software, so doubt leads to the
  // framebuffer.
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
      std::strcmp(info.name, "software") == 0 || !(info.flags & SDL_RENDERER_ACCELERATED))
    return true;
  // Other accelerated drivers are taken at their flag. The prefix also matches "opengles" and
  // "opengles2", which go on to the rasteriser check.
  if (std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  // The renderer's context is current: GL_RENDERER names the rasteriser.
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned GL_RENDERER_NAME = 0x1F01;
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto* name =
      getString ? reinterpret_cast<const char*>(getString(GL_RENDERER_NAME)) : nullptr;
  if (!name)
    return true;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (std::strstr(name, soft))
      return true;
  return false;
}

int displayHz(SDL_Window* window) {
  // A failed query and a display that reports no rate both come out as 0.
  SDL_DisplayMode mode;
  return SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
}

} // namespace

bool parseVsyncChoice(const char* value, VsyncChoice& choice) {
  // Set before the value is looked at, so an unknown word returns false with choice already at
  // Auto.
  choice = VsyncChoice::Auto;
  if (!value || !*value || std::strcmp(value, "auto") == 0)
    return true;
  if (std::strcmp(value, "on") == 0) {
    choice = VsyncChoice::On;
    return true;
  }
  if (std::strcmp(value, "off") == 0) {
    choice = VsyncChoice::Off;
    return true;
  }
  return false;
}

bool WindowPresenter::open(SDL_Window* window, VsyncChoice choice, std::string& error) {
  close();
  window_ = window;
  const int hz = displayHz(window);
  // Auto needs a reported rate before it tries a renderer; On tries regardless, and also skips the
  // accelerated flag and the software check below.
  if (choice == VsyncChoice::On || (choice == VsyncChoice::Auto && hz > 0)) {
    Uint32 flags = SDL_RENDERER_PRESENTVSYNC;
    if (choice == VsyncChoice::Auto)
      flags |= SDL_RENDERER_ACCELERATED;
    renderer_ = SDL_CreateRenderer(window, -1, flags);
    // The driver can only be asked once its renderer exists. A rejected one must be destroyed
    // before the surface is requested, as SDL does not allow both on one window.
    if (renderer_ && choice == VsyncChoice::Auto && drawnInSoftware(renderer_)) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
  }
  if (renderer_) {
    // The period is a whole number of nanoseconds with the remainder dropped: 60 Hz gives
    // 16666666.
    refreshHz_ = hz > 0 ? hz : FALLBACK_HZ;
    refreshNs_ = SECOND_NS / static_cast<uint64_t>(refreshHz_);
    return true;
  }
  if (!SDL_GetWindowSurface(window)) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

bool WindowPresenter::followDisplay() {
  if (!renderer_)
    return false;
  const int hz = displayHz(window_);
  // A rate that cannot be read keeps the last known one, so the period never drops to 0 while a
  // renderer is in use.
  if (hz <= 0 || hz == refreshHz_)
    return false;
  refreshHz_ = hz;
  refreshNs_ = SECOND_NS / static_cast<uint64_t>(hz);
  return true;
}

void WindowPresenter::outputSize(int& width, int& height) const {
  width = height = 0;
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  } else if (SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr) {
    width = surface->w;
    height = surface->h;
  }
}

bool WindowPresenter::draw(const ScreenPicture& picture, PictureScaler& scaler,
                           const std::string& notice) {
  return renderer_ ? drawRendered(picture, scaler, notice) : drawSurface(picture, scaler, notice);
}

// The picture, letterboxed, into the window's own pixels.
bool WindowPresenter::drawSurface(const ScreenPicture& picture, PictureScaler& scaler,
                                  const std::string& notice) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface)
    return false;
  const PictureRect r = letterboxRect(surface->w, surface->h);
  // Both formats hold a pixel as 32 bits with red, green and blue in the same places, so the
  // scaler can write straight into the surface.
  const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                      surface->format->format == SDL_PIXELFORMAT_ARGB8888;
  if (SDL_MUSTLOCK(surface))
    SDL_LockSurface(surface);
  // Later frames overwrite only the picture's rectangle, so the bars last until the surface or its
  // size changes, or forget() clears barsOn_.
  if (surface != barsOn_ || surface->w != barsWidth_ || surface->h != barsHeight_) {
    // A new surface: the bars around the picture are drawn once.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    barsOn_ = surface;
    barsWidth_ = surface->w;
    barsHeight_ = surface->h;
  }
  if (r.w > 0 && r.h > 0) {
    if (direct) {
      // Rows step by pitch, which may exceed the width in bytes: x 10, y 2 and a pitch of 2560
      // start at byte 2 * 2560 + 10 * 4 = 5160.
      auto* origin = static_cast<uint8_t*>(surface->pixels) +
                     static_cast<size_t>(r.y) * static_cast<size_t>(surface->pitch) +
                     static_cast<size_t>(r.x) * 4;
      auto* pixels = reinterpret_cast<uint32_t*>(origin);
      scaler.draw(picture, pixels, surface->pitch / 4, r.w, r.h);
      drawNoticeBar(notice, pixels, surface->pitch / 4, r.w, r.h);
    } else {
      // Any other format is composed in 32-bit pixels first, then converted into place with the
      // surface's own pixel size.
      composed_.resize(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
      scaler.draw(picture, composed_.data(), r.w, r.w, r.h);
      drawNoticeBar(notice, composed_.data(), r.w, r.w, r.h);
      auto* origin = static_cast<uint8_t*>(surface->pixels) +
                     static_cast<size_t>(r.y) * static_cast<size_t>(surface->pitch) +
                     static_cast<size_t>(r.x) * surface->format->BytesPerPixel;
      SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, composed_.data(), r.w * 4,
                        surface->format->format, origin, surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface))
    SDL_UnlockSurface(surface);
  return true;
}

// The picture into a texture of its own size, placed on a cleared frame.
bool WindowPresenter::drawRendered(const ScreenPicture& picture, PictureScaler& scaler,
                                   const std::string& notice) {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const PictureRect r = letterboxRect(width, height);
  if (r.w <= 0 || r.h <= 0)
    return false;
  // The texture matches the letterboxed size exactly, so the copy below does no scaling. If
  // creation fails, texture_ is null and the next draw tries again.
  if (!texture_ || r.w != textureWidth_ || r.h != textureHeight_) {
    if (texture_)
      SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, r.w, r.h);
    if (!texture_)
      return false;
    textureWidth_ = r.w;
    textureHeight_ = r.h;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0)
    return false;
  scaler.draw(picture, static_cast<uint32_t*>(pixels), pitch / 4, r.w, r.h);
  drawNoticeBar(notice, static_cast<uint32_t*>(pixels), pitch / 4, r.w, r.h);
  SDL_UnlockTexture(texture_);
  placed_ = {r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // SDL does not promise the back buffer's contents after a present, so the bars are cleared on
  // every frame here, unlike on the surface.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &placed_);
  return true;
}

void WindowPresenter::present() {
  if (renderer_)
    SDL_RenderPresent(renderer_);
  else
    SDL_UpdateWindowSurface(window_);
}

bool WindowPresenter::readBack(std::vector<uint8_t>& rgb, int& width, int& height) {
  outputSize(width, height);
  if (width <= 0 || height <= 0)
    return false;
  rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  // SDL reads the current render target, so this has to come after draw and before present to get
  // the frame just drawn.
  if (renderer_)
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) ==
           0;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  return surface &&
         SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                           SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) == 0;
}

void WindowPresenter::close() {
  // The texture goes first: destroying a renderer also frees its textures, which would leave
  // texture_ dangling. Nulling each pointer lets open and the destructor call this repeatedly.
  if (texture_)
    SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (renderer_)
    SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  textureWidth_ = textureHeight_ = 0;
  refreshNs_ = 0;
  refreshHz_ = 0;
  barsOn_ = nullptr;
  window_ = nullptr;
}
