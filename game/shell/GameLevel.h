// Least forms of the level start and end and of loading a saved game:
// starting a level only clears the request, and loading only records the
// call. Level start, level change and the end of a game come with "Game
// play: attacks, potions and weapon choice, heroes and forms, level start,
// level change and end of game"; loading a saved game, which needs the level
// load, with "Game story and saves: saved games and slot index, cut-scenes,
// story dialogs". Both replace these forms.
#pragma once

#include <string>
#include <vector>

// The calls the least forms took, in order ("StartLevel 0 0", "LoadGame 3"),
// so the main loop can be followed.
extern std::vector<std::string> LeastLevelCalls;
