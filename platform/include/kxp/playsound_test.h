// What sndPlaySoundA was asked to play, for tests: every call's sound name
// and flags, in call order, whether or not anything was heard. Calls are
// recorded only under test (kxp::UnderTest), so a played game keeps no list.
#pragma once

#include <string>
#include <vector>

namespace kxp {

struct PlaySoundRecord {
  std::string sound;  // as given; empty for a null name (stop)
  unsigned flags;     // the SND_ flags as given
};
std::vector<PlaySoundRecord> SoundsPlayed();
// Forgets the calls recorded so far.
void ClearSoundsPlayed();

}  // namespace kxp
