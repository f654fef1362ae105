// The samples that ALSA's file device wrote for a tone (16-bit, native byte
// order, one channel), and the checks that they are a square wave of a given
// frequency and length.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace exo::tone_samples {

inline std::vector<int16_t> read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<int16_t> out;
  int16_t s;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) out.push_back(s);
  return out;
}

// An ALSA configuration whose device `name` writes what it is given into the
// file, as it comes.
inline std::string fileDevice(const std::string& name, const std::filesystem::path& file) {
  return "pcm." + name + " {\n  type file\n  slave.pcm { type null }\n  file \"" + file.string() +
         "\"\n  format raw\n}\n";
}

// What the samples hold: their number, the lengths of the runs of one sign
// (the half periods of a square wave) and their largest magnitude.
struct Wave {
  std::size_t frames = 0;
  std::vector<std::size_t> halfPeriods;  // the whole ones, without the first and the last run
  int peak = 0;
  bool square = true;  // every sample is the peak or its opposite
};

inline Wave analyse(const std::vector<int16_t>& samples) {
  Wave wave;
  wave.frames = samples.size();
  if (samples.empty()) return wave;
  wave.peak = std::abs(samples[0]);
  std::size_t runStart = 0;
  for (std::size_t i = 1; i <= samples.size(); ++i) {
    if (i < samples.size()) wave.square = wave.square && std::abs(samples[i]) == wave.peak;
    if (i == samples.size() || (samples[i] < 0) != (samples[i - 1] < 0)) {
      if (runStart > 0 && i < samples.size()) wave.halfPeriods.push_back(i - runStart);
      runStart = i;
    }
  }
  return wave;
}

// Every sample at the peak or its opposite, each whole half period of the
// frequency's length within a sample.
inline void expectSquare(const Wave& wave, unsigned rate, unsigned frequency) {
  EXPECT_TRUE(wave.square);
  EXPECT_GT(wave.peak, 0);
  const double half = rate / (2.0 * frequency);
  EXPECT_FALSE(wave.halfPeriods.empty());
  for (const std::size_t length : wave.halfPeriods) EXPECT_NEAR(static_cast<double>(length), half, 1.0);
}

// Checks that the samples, at the rate, are a square wave of the frequency
// that lasts the time, and gives its peak.
inline int expectTone(const std::vector<int16_t>& samples, unsigned rate, unsigned frequency, double seconds) {
  const Wave wave = analyse(samples);
  EXPECT_EQ(wave.frames, static_cast<std::size_t>(std::lround(seconds * rate)));
  expectSquare(wave, rate, frequency);
  // Over the whole tone, the number of half periods gives the frequency.
  const double measured = (static_cast<double>(wave.halfPeriods.size()) + 2) / 2.0 / seconds;
  EXPECT_NEAR(measured, frequency, frequency * 0.01 + 1.0 / seconds);
  return wave.peak;
}

// The same for a tone played by a whole program on a busy machine: a tone
// that starts late plays only what is left of its time, so the samples may be
// fewer, never more; the half periods still give the frequency.
inline void expectToneWithin(const std::vector<int16_t>& samples, unsigned rate, unsigned frequency, double seconds) {
  const Wave wave = analyse(samples);
  EXPECT_GT(wave.frames, 0u);
  EXPECT_LE(wave.frames, static_cast<std::size_t>(std::lround(seconds * rate)));
  expectSquare(wave, rate, frequency);
}

}  // namespace exo::tone_samples
