// Saved games: a slot's file with the level, the router and the heroes, the
// slot index the load and save screens list, and loading a slot back.
#include "GameSave.h"

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <string>

#include "Exception.h"
#include "GameGlobals.h"
#include "GameMgr.h"
#include "IOArchive.h"
#include "ItemManager.h"
#include "KX_Log.h"
#include "KX_Globals.h"
#include "MainMenu.h"
#include "Message.h"

namespace {

std::unique_ptr<IOArchive> CreateArchive(const std::string& path, bool packed) {
  if (packed) return std::unique_ptr<IOArchive>(CreateFileIOArchive(path));
  return std::unique_ptr<IOArchive>(CreateTextFileIOArchive(path));
}

// A save that failed is told in the log and on the play screen; the game
// goes on.
void ReportSaveFailure(const std::string& text) {
  if (KX_Settings.LogEnabled) KX_LogMessage("%s", text.c_str());
  ShowDebugMessage(text);
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The calendar date and time of now, as the index keeps it
// ("%0.4d-%0.2d-%0.2d, %0.2d:%0.2d:%0.2d": the precision pads with zeros).
std::string FormatSaveDate() {
  const std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  if (!t) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d, %.2d:%.2d:%.2d", t->tm_year + 1900, t->tm_mon + 1,
                t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec);
  return text;
}

}  // namespace

std::string SlotFileName(int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "\\Slot%.2d.gam", slot);
  return SavedGamesFolder + name;
}

std::string SlotEntryName(int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "Slot%.2d", slot);
  return name;
}

bool WriteSlotIndex(int slot, int level, bool packed) {
  std::unique_ptr<IOArchive> index = CreateArchive(SlotIndexPath, packed);
  if (!index || !index->root) return false;
  // A missing index is an empty one; an unreadable one is put aside, so that
  // the entries it may still hold are not lost, and a new one begins.
  if (FileExists(SlotIndexPath)) {
    try {
      index->Read();
    } catch (const Exception&) {
      index->root->Clear();
      const std::string kept = SlotIndexPath + ".bad";
      DeleteFileA(kept.c_str());
      if (!MoveFileA(SlotIndexPath.c_str(), kept.c_str()))
        ReportSaveFailure("The slot index " + SlotIndexPath + " is unreadable and could not be kept aside");
    }
  }
  const std::string entry = SlotEntryName(slot);
  index->root->RemoveKey(entry);
  Section* section = index->root->AddSection(entry);
  section->AddInt("LevelNum", level);
  section->AddString("Date", FormatSaveDate());
  try {
    index->Write();
  } catch (const Exception& e) {
    ReportSaveFailure("The slot index could not be written: " + e.message);
    return false;
  }
  return true;
}

bool GameMgr::SaveGame(int slot) {
  const std::string file = SlotFileName(slot);
  std::unique_ptr<IOArchive> archive = CreateArchive(file, UsePackedArchives);
  if (!archive) return false;
  if (!archive->root) return false;
  try {
    archive->root->AddInt("CurrentLevel", currentLevel);
    if (Section* router = archive->root->AddSection("ItemManager")) Router.Save(router);
    if (Section* heroesSection = archive->root->AddSection("HeroManager")) heroes.SaveState(heroesSection);
    // The slot's file is replaced only once its new copy is complete.
    archive->Write();
  } catch (const Exception& e) {
    ReportSaveFailure("The game could not be saved to " + file + ": " + e.message);
    return false;
  } catch (const std::exception& e) {
    ReportSaveFailure("The game could not be saved to " + file + ": " + e.what());
    return false;
  }
  return true;
}

bool GameMgr::SaveGameAndIndex(int slot) {
  // The index names only slots whose file was written.
  if (!SaveGame(slot)) return false;
  return WriteSlotIndex(slot, currentLevel, UsePackedArchives);
}


bool GameMgr::LoadGame(int slot, float* frameTime) {
  Pause();
  ShowLoadingScreen(true);
  // The running level goes before the file is read: a failure ends in the
  // main menu with the game reset.
  FreeLevelAndHeroes(false);
  const std::string file = SlotFileName(slot);
  std::unique_ptr<IOArchive> archive = CreateArchive(file, UsePackedArchives);
  const auto fail = [&](const std::string& why) {
    archive.reset();
    if (KX_Settings.LogEnabled) KX_LogMessage("%s", ("The saved game " + file + " was not loaded: " + why).c_str());
    ShowLoadingScreen(false);
    ResetGame();
    return false;
  };
  if (!archive) return fail("no archive");
  try {
    archive->Read();
  } catch (const Exception& e) {
    return fail(e.message);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  const Section* root = archive->root.get();
  if (!root) return fail("no root section");
  // A level the list does not hold has no entry to load (a missing key reads
  // as level 0).
  currentLevel = root->GetInt("CurrentLevel");
  if (currentLevel < 0 || currentLevel >= backend.Levels.GetLevelCount())
    return fail("no level " + std::to_string(currentLevel));
  backend.Levels.CurrentLevel = currentLevel;
  if (!LoadLevel()) return fail("the level did not load");
  // A router or heroes section that cannot be loaded ends the load as an
  // unreadable file does; the reset frees what it had made.
  try {
    if (Section* router = root->GetSection("ItemManager")) Router.Load(router);
    if (Section* saved = root->GetSection("HeroManager")) heroes.LoadState(saved);
  } catch (const Exception& e) {
    return fail(e.message);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  CameraFollowPlayer();
  archive.reset();
  EnterPlay(frameTime);
  return true;
}
