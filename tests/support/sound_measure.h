// Measures of rendered sound (interleaved stereo floats): the loudness of
// each channel, the zero crossings of a tone, and one tone's amplitude
// among others.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kxtest {

// Root mean square of one channel (0 left, 1 right) over frames [from, to).
inline double ChannelRms(const std::vector<float>& s, int channel, size_t from = 0, size_t to = SIZE_MAX) {
  size_t frames = s.size() / 2;
  to = to > frames ? frames : to;
  if (from >= to) return 0.0;
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += double(s[i * 2 + channel]) * s[i * 2 + channel];
  return std::sqrt(sum / double(to - from));
}

// Sign changes of one channel.
inline int ZeroCrossings(const std::vector<float>& s, int channel) {
  int n = 0;
  for (size_t i = 1; i < s.size() / 2; ++i)
    if ((s[(i - 1) * 2 + channel] < 0.0f) != (s[i * 2 + channel] < 0.0f)) ++n;
  return n;
}

// The amplitude of the tone at `hz` in one channel over frames [from, to)
// at `rate` frames a second: one bin of a Hann-windowed Fourier sum, so
// that tones a few bins away (other sounds playing at once) hardly count.
// A steady sine of amplitude a over the whole span gives about a.
inline double ToneAmplitude(const std::vector<float>& s, int channel, double hz, double rate, size_t from = 0,
                            size_t to = SIZE_MAX) {
  size_t frames = s.size() / 2;
  to = to > frames ? frames : to;
  if (from + 1 >= to) return 0.0;
  const double pi = 3.14159265358979323846;
  const double n = double(to - from), step = 2.0 * pi * hz / rate;
  double re = 0.0, im = 0.0, weights = 0.0;
  for (size_t i = from; i < to; ++i) {
    const double k = double(i - from);
    const double w = 0.5 - 0.5 * std::cos(2.0 * pi * k / (n - 1.0));
    re += w * s[i * 2 + channel] * std::cos(step * k);
    im -= w * s[i * 2 + channel] * std::sin(step * k);
    weights += w;
  }
  return 2.0 * std::sqrt(re * re + im * im) / weights;
}

}  // namespace kxtest
