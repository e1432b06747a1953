// Program-wide names and numbers of the game: folders and files (relative to
// the current folder, which is the start folder whenever the game reads a
// file), window names, stat and hero class names, and the layout numbers of
// the 800 x 600 design screen. Built before WinMain runs, in the order of
// GameGlobals.cpp, together with the game's global manager objects.
#pragma once

#include <string>

// Folders and files.
extern const std::string SoundFolder;
extern const std::string AudioFolder;
extern const std::string ClickSoundPath;
extern const std::string SavedGamesFolder;
extern const std::string SlotIndexPath;
extern const std::string LevelsFolder;
extern const std::string DataFolder;
extern const std::string LogicFolder;
extern const std::string LevelsDescPath;
extern const std::string HeroesDescPath;
extern const std::string SpellsDescPath;
extern const std::string ConfigFileName;  // with the settings record, shared with the configurator
extern const std::string GfxFolder;
extern const std::string IntroFolder;
extern const std::string LogoPath;
extern const std::string MenusFolder;
extern const std::string CursorPath;
extern const std::string HudFolder;
extern const std::string HudWeaponFolder;
extern const std::string SpellsGfxFolder;
extern const std::string VideoFolder;
extern const std::string OpeningMoviePath;
extern const std::string ClosingMoviePath;
// Sub-folders of the story dialogs.
extern const std::string DialogsFolder;
extern const std::string PortraitsFolder;
extern const std::string TextFolder;
extern const std::string VoicesFolder;
extern const std::string StoryDialogPath;

// Window names: each screen is created under its name and opened by it.
extern const std::string MainMenuName;
extern const std::string OptionsMenuName;
extern const std::string LoadMenuName;
extern const std::string SaveMenuName;
extern const std::string ConfirmNewWinName;
extern const std::string ConfirmExitWinName;
extern const std::string ChooseCharWinName;
extern const std::string CreditsWinName;
extern const std::string LoadingScreenName;
extern const std::string GameHudName;
extern const std::string ConfirmCharWinName;

// Indexed by the chosen hero class (0 to 3).
constexpr int HeroClassCount = 4;
extern const std::string HeroClassNames[HeroClassCount];
// Indexed by UILanguage: the language folder of dialogs and voices.
constexpr int LanguageCount = 2;
extern const std::string LanguageNames[LanguageCount];

// The built-in stats.
extern const std::string StatHitPoints;
extern const std::string StatMana;
extern const std::string StatOxygen;
// The weapon name of the base attack's motions and sounds.
extern const std::string DefaultWeaponName;

// The text shown by ShowDebugMessage; empty at start.
extern std::string DebugMessage;

// The design screen that menus and the HUD are laid out for.
constexpr int DesignScreenWidth = 800;
constexpr int DesignScreenHeight = 600;
// Depth of the screen images of windows, controls and the splash.
constexpr float ScreenImageDepth = 0.99f;
// Shared by the main loop and player control: 20 in play, 0 while paused.
constexpr float PlayMovementTimeFactor = 20.0f;
extern float MovementTimeFactor;
// Player control's jump gravity: a tenth of the jump start speed, in single
// precision.
constexpr double JumpGravity = static_cast<double>(40.0f * 0.1f);

// Layout numbers on the design screen (scaled later by the window framework).
constexpr int CreditsCancelX = (DesignScreenWidth - 183) / 2;
constexpr int CreditsCancelY = DesignScreenHeight - 88;
constexpr int LoadMenuButtonsY = DesignScreenHeight - 96;
constexpr int OptionsMenuButtonsY = DesignScreenHeight - 96;
constexpr int SaveMenuButtonsY = DesignScreenHeight - 96;
constexpr float HudSlotsY = static_cast<float>(DesignScreenHeight - 80);
constexpr float HudWeaponSlotX = static_cast<float>((DesignScreenWidth - 64) / 4);
constexpr float HudManaPotionX = 3 * HudWeaponSlotX;
constexpr float HudHealthPotionX = HudManaPotionX - 64 - 8;
