// Measures of rendered sound (interleaved stereo floats): the loudness of
// each channel and the zero crossings of a tone.
#pragma once

#include <cmath>
#include <cstddef>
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

}  // namespace kxtest
