// Least form of loading a saved game: loading only records the call. Loading
// a saved game, which needs the level load, comes with "Game story and saves:
// saved games and slot index, cut-scenes, story dialogs", which replaces it.
#pragma once

#include <string>
#include <vector>

// The calls the least form took, in order ("LoadGame 3"), so the main loop
// can be followed.
extern std::vector<std::string> LeastLevelCalls;
