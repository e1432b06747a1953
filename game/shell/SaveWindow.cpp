// The save screen's names.
#include "SaveWindow.h"

#include "GameGlobals.h"

// Gives the slot screen its save names and loads the pictures, which the base constructor leaves
// to SetLanguage.
SaveWindow::SaveWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width,
                       int height, int* saveSlot)
    : SlotsWindow(manager, device, name, width, height, saveSlot, "SaveWindow", "saveSlots", "btnSave", "btnSave") {
  SetLanguage(LanguageNames[0]);
}
