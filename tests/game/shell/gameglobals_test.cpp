/*
 * Pins the global paths, names and layout numbers to literal values, so a constant changed in
 * GameGlobals fails here until the expected value is changed with it.
 */
#include "GameGlobals.h"

#include <gtest/gtest.h>

TEST(GameGlobals, PathsAndNames) {
  EXPECT_EQ(HeroesDescPath, "Data\\Logic\\Heroes.desc");
  EXPECT_EQ(ClickSoundPath, "Audio\\Click.wav");
  EXPECT_EQ(SlotIndexPath, "SavedGames\\Savedata.dat");
  EXPECT_EQ(HudWeaponFolder, "Gfx\\HUD\\Weapon");
  EXPECT_EQ(CursorPath, "Gfx\\Menus\\Cursor.tga");
  EXPECT_EQ(OpeningMoviePath, "Video\\Opening.avi");
  const char* heroes[] = {"Prince", "Warrior", "ShapeShifter", "Princess"};
  // HeroClassCount bounds the loop, so a fifth hero class needs a fifth name in the local array as
  // well.
  for (int i = 0; i < HeroClassCount; ++i) EXPECT_EQ(HeroClassNames[i], heroes[i]);
  EXPECT_EQ(LanguageNames[1], "German");
  EXPECT_TRUE(DebugMessage.empty());
  EXPECT_EQ(MovementTimeFactor, 20.0f);
}

TEST(GameGlobals, LayoutNumbers) {
  EXPECT_EQ(CreditsCancelX, 308);
  EXPECT_EQ(CreditsCancelY, 512);
  EXPECT_EQ(LoadMenuButtonsY, 504);
  EXPECT_EQ(OptionsMenuButtonsY, 504);
  EXPECT_EQ(SaveMenuButtonsY, 504);
  EXPECT_EQ(HudSlotsY, 520.0f);
  EXPECT_EQ(HudWeaponSlotX, 184.0f);
  EXPECT_EQ(HudManaPotionX, 552.0f);
  EXPECT_EQ(HudHealthPotionX, 480.0f);
  EXPECT_DOUBLE_EQ(JumpGravity, 4.0);
}
