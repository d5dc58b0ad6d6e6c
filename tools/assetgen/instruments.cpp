// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/assetgen/instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double MIDDLE_C_HZ = 261.6255653;

// A small fixed generator, so every build draws the same noise.
class Noise {
public:
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
  }

private:
  uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

std::vector<uint8_t> toUnsigned(const std::vector<double>& wave, double gain) {
  double peak = 1e-9;
  for (double s : wave)
    peak = std::max(peak, std::fabs(s));
  std::vector<uint8_t> out;
  out.reserve(wave.size());
  for (double s : wave) {
    const double v = std::round(s / peak * gain * 127.0) + 128.0;
    out.push_back(static_cast<uint8_t>(std::clamp(v, 1.0, 255.0)));
  }
  return out;
}

S3mSample oneShot(const char* name, const char* file, double rate, double seconds,
                  const std::function<double(double)>& voice, uint8_t volume) {
  std::vector<double> wave(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < wave.size(); ++i)
    wave[i] = voice(static_cast<double>(i) / rate);
  S3mSample s;
  s.name = name;
  s.fileName = file;
  s.data = toUnsigned(wave, 0.95);
  s.volume = volume;
  s.middleC = static_cast<uint32_t>(rate);
  return s;
}

// periods cycles of period samples each, drawn by additive synthesis so the
// sample holds nothing above its own Nyquist limit; harmonic(k, cycle) gives
// the amplitude of harmonic k during that cycle. The last loopCycles repeat.
S3mSample looped(const char* name, const char* file, int period, int periods, int loopCycles,
                 const std::function<double(int, double)>& harmonic, uint8_t volume) {
  std::vector<double> wave(static_cast<size_t>(period * periods));
  for (size_t i = 0; i < wave.size(); ++i) {
    const double cycle = static_cast<double>(i) / period;
    double s = 0;
    for (int k = 1; k < period / 2; ++k)
      s += harmonic(k, cycle) * std::sin(2 * PI * k * cycle);
    wave[i] = s;
  }
  S3mSample out;
  out.name = name;
  out.fileName = file;
  out.data = toUnsigned(wave, 0.9);
  out.loop = true;
  out.loopStart = static_cast<uint32_t>(period * (periods - loopCycles));
  out.loopEnd = static_cast<uint32_t>(period * periods);
  out.volume = volume;
  out.middleC = static_cast<uint32_t>(std::lround(MIDDLE_C_HZ * period));
  return out;
}

} // namespace

std::vector<S3mSample> synthesiseInstruments() {
  std::vector<S3mSample> samples;
  Noise noise;

  samples.push_back(oneShot(
      "kick", "KICK.RAW", 22050, 0.32,
      [](double t) {
        // Pitch falls from 160 Hz to 48 Hz; the phase is the integral of it.
        const double phase = 2 * PI * (48 * t + 112 * 0.028 * (1 - std::exp(-t / 0.028)));
        return std::sin(phase) * std::exp(-t / 0.11) + 0.3 * std::exp(-t / 0.002);
      },
      64));

  double held = 0;
  samples.push_back(oneShot(
      "snare", "SNARE.RAW", 22050, 0.24,
      [&](double t) {
        held = 0.6 * held + 0.4 * noise.next(); // a little darker than white noise
        return 0.55 * std::sin(2 * PI * 185 * t) * std::exp(-t / 0.035) +
               held * std::exp(-t / 0.07);
      },
      56));

  double last = 0;
  samples.push_back(oneShot(
      "closed hat", "HAT.RAW", 22050, 0.06,
      [&](double t) {
        const double n = noise.next();
        const double high = n - last; // only the hiss
        last = n;
        return high * std::exp(-t / 0.014);
      },
      40));

  samples.push_back(oneShot(
      "open hat", "OHAT.RAW", 22050, 0.3,
      [&](double t) {
        const double n = noise.next();
        const double high = n - last;
        last = n;
        return high * std::exp(-t / 0.09);
      },
      36));

  // Saw bass whose brightness closes over the first cycles.
  samples.push_back(looped(
      "bass", "BASS.RAW", 64, 40, 8,
      [](int k, double cycle) {
        const double cutoff = 3.0 + 14.0 * std::exp(-cycle / 6.0);
        return (1.0 / k) / (1.0 + std::pow(k / cutoff, 4.0));
      },
      60));

  // Pulse lead; its width sweeps once over the loop.
  samples.push_back(looped(
      "lead", "LEAD.RAW", 32, 96, 64,
      [](int k, double cycle) {
        const double duty = 0.3 + 0.16 * std::sin(2 * PI * cycle / 64.0);
        return std::sin(PI * k * duty) / k / (1.0 + std::pow(k / 9.0, 3.0));
      },
      48));

  // Two saws a few cents apart for a slow beating pad.
  {
    const int period = 128;
    const int cycles = 128;
    std::vector<double> wave(static_cast<size_t>(period * cycles));
    for (size_t i = 0; i < wave.size(); ++i) {
      const double c1 = static_cast<double>(i) / period;
      const double c2 = c1 * (cycles + 1) / cycles;
      double s = 0;
      for (int k = 1; k <= 10; ++k) {
        const double a = 1.0 / k / (1.0 + k * k / 30.0);
        s += a * (std::sin(2 * PI * k * c1) + std::sin(2 * PI * k * c2 + 0.7 * k));
      }
      wave[i] = s;
    }
    S3mSample pad;
    pad.name = "pad";
    pad.fileName = "PAD.RAW";
    pad.data = toUnsigned(wave, 0.9);
    pad.loop = true;
    pad.loopStart = 0;
    pad.loopEnd = static_cast<uint32_t>(wave.size());
    pad.volume = 34;
    pad.middleC = static_cast<uint32_t>(std::lround(MIDDLE_C_HZ * period));
    samples.push_back(pad);
  }

  // Two-operator bell: the modulator at 3.5 times the carrier, fading faster.
  samples.push_back(oneShot(
      "bell", "BELL.RAW", 22050, 0.9,
      [](double t) {
        const double f = MIDDLE_C_HZ;
        const double index = 2.2 * std::exp(-t / 0.15);
        return std::sin(2 * PI * f * t + index * std::sin(2 * PI * 3.5 * f * t)) *
               std::exp(-t / 0.3) * std::min(1.0, t / 0.002);
      },
      50));
  return samples;
}
