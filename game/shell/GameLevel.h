// Least forms of the level start and end and of saved games: starting a
// level only clears the request, and saving and loading only record the
// call. Level start, level change and the end of a game come with "Game
// play: attacks, potions and weapon choice, heroes and forms, level start,
// level change and end of game"; saved games and the slot index with "Game
// story and saves: saved games and slot index, cut-scenes, story dialogs".
// Both replace these forms.
#pragma once

#include <string>
#include <vector>

// The calls the least forms took, in order ("StartLevel 0 0", "LoadGame 3"),
// so the main loop can be followed.
extern std::vector<std::string> LeastLevelCalls;

// Records the slot's level and date in the slot index: recorded only.
bool WriteSlotIndex(int slot, int level, bool packed);
