// Menu picture paths.
#include "MenuPaths.h"

#include "GameGlobals.h"

namespace {
// Joins folder and file names with backslashes into picture paths, without checking that the files
// exist. The order of these state names fixes which index of ButtonStateFiles holds which picture.
const char* const kStates[4] = {"Normal", "Hot", "Pushed", "Disabled"};
}

std::string CommonMenuFolder(const std::string& screen) {
  const std::string common = MenusFolder + "\\Common";
  return screen.empty() ? common : common + "\\" + screen;
}

std::string LanguageMenuFolder(const std::string& language, const std::string& screen) {
  return MenusFolder + "\\" + language + "\\" + screen;
}

std::string MenuFile(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

std::array<std::string, 4> ButtonStateFiles(const std::string& folder, const std::string& button,
                                            const std::string& extension) {
  std::array<std::string, 4> files;
  // For btnQuit and .tga, index 0 ends in btnQuitNormal.tga and index 3 in btnQuitDisabled.tga.
  for (int i = 0; i < 4; ++i) files[i] = folder + "\\" + button + kStates[i] + extension;
  return files;
}
