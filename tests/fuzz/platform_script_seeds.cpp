// Seeds for the script target: the scripts the whole-game tests play.
#include <fstream>

#include "../support/player_script.h"
#include "fuzz_input.h"

void KxFuzzMakeSeeds() {
  std::ofstream("player.txt") << kxtest::PlayerScript(4);
  std::ofstream("skip.txt") << kxtest::SkipScript();
}
