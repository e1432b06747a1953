// Saved games: the names of a slot's file and index entry, and the slot
// index the load and save screens list (GameMgr saves and loads the slots).
#pragma once

#include <string>

// "SavedGames\Slot03.gam" for slot 3.
std::string SlotFileName(int slot);
// "Slot03" for slot 3: the slot's section in the index.
std::string SlotEntryName(int slot);

// Replaces the slot's entry of the slot index with the level and the date of
// now. A missing index counts as empty; an unreadable one is kept beside it
// as "Savedata.dat.bad" and a new one begun. False, reported in the log and
// on the play screen, when the index cannot be written (the saved-games
// folder is never made).
bool WriteSlotIndex(int slot, int level, bool packed);
