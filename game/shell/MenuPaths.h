// The folders and file names of the menu pictures: a branch shared by every
// language and one branch per language, a folder per screen class, and four
// state pictures a button.
#pragma once

#include <array>
#include <string>

// Menus\Common, or Menus\Common\<screen> when a screen is given.
std::string CommonMenuFolder(const std::string& screen = "");
// Menus\<language>\<screen>; Menus\<language>\Common holds the localised
// pictures the screens share.
std::string LanguageMenuFolder(const std::string& language, const std::string& screen);
// <folder>\<name>
std::string MenuFile(const std::string& folder, const std::string& name);
// The pictures of a button's states Normal, Hot, Pushed and Disabled:
// <folder>\<button><State><extension>.
std::array<std::string, 4> ButtonStateFiles(const std::string& folder, const std::string& button,
                                            const std::string& extension = ".tga");
