// Every program-wide object of the game is defined here, so that they are
// built in this order before WinMain and destroyed in reverse order after it.
#include "GameGlobals.h"

#include "AudioMgr.h"
#include "GameApp.h"
#include "InputMgr.h"
#include "ItemManager.h"
#include "SpellMgr.h"

// Composed names follow the names they are built from.
const std::string SoundFolder = "Sound";
const std::string AudioFolder = "Audio";
const std::string ClickSoundPath = AudioFolder + "\\Click.wav";
const std::string SavedGamesFolder = "SavedGames";
const std::string SlotIndexPath = SavedGamesFolder + "\\Savedata.dat";
const std::string LevelsFolder = "Levels";
const std::string DataFolder = "Data";
const std::string LogicFolder = DataFolder + "\\Logic";
const std::string LevelsDescPath = LogicFolder + "\\Levels.desc";
const std::string HeroesDescPath = LogicFolder + "\\Heroes.desc";
const std::string SpellsDescPath = LogicFolder + "\\Spells.desc";
const std::string GfxFolder = "Gfx";
const std::string IntroFolder = GfxFolder + "\\Intro";
const std::string LogoPath = IntroFolder + "\\Logo.png";
const std::string MenusFolder = GfxFolder + "\\Menus";
const std::string CursorPath = MenusFolder + "\\Cursor.tga";
const std::string HudFolder = GfxFolder + "\\HUD";
const std::string HudWeaponFolder = HudFolder + "\\Weapon";
const std::string SpellsGfxFolder = GfxFolder + "\\Spells";
const std::string VideoFolder = "Video";
const std::string OpeningMoviePath = VideoFolder + "\\Opening.avi";
const std::string ClosingMoviePath = VideoFolder + "\\Closing.avi";
const std::string DialogsFolder = "Dialogs";
const std::string PortraitsFolder = "Portraits";
const std::string TextFolder = "Text";
const std::string VoicesFolder = "Voices";
const std::string StoryDialogPath = "Data\\Dialogs\\story.ddf";

const std::string MainMenuName = "scrMainMenu";
const std::string OptionsMenuName = "scrOptionsMenu";
const std::string LoadMenuName = "scrLoadMenu";
const std::string SaveMenuName = "scrSaveMenu";
const std::string ConfirmNewWinName = "scrConfirmNewWin";
const std::string ConfirmExitWinName = "scrConfirmExitWin";
const std::string ChooseCharWinName = "scrChooseCharWin";
const std::string CreditsWinName = "scrCreditsWin";
const std::string LoadingScreenName = "scrLoadingScreen";
const std::string GameHudName = "gameHUD";
const std::string ConfirmCharWinName = "scrConfirmCharWin";

const std::string HeroClassNames[HeroClassCount] = {"Prince", "Warrior", "ShapeShifter", "Princess"};
const std::string LanguageNames[LanguageCount] = {"English", "German"};

const std::string StatHitPoints = "HITPOINTS";
const std::string StatMana = "MANA";
const std::string StatOxygen = "OXYGEN";
const std::string DefaultWeaponName = "DEFAULT WEAPON";

std::string DebugMessage;
float MovementTimeFactor = PlayMovementTimeFactor;

// The global manager objects, in their order of construction. The spell
// manager comes before the router: game objects left in the router at exit
// give their spell effects back to it, so it must be destroyed after them.
std::set<MsgTarget*> InputReceivers;
SpellMgr SpellManager;
ItemManager Router("");
InputMgr InputManager;
AudioMgr AudioManager;
