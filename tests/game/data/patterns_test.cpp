/*
 * Checks how gb::Backend loads pattern libraries and level lists from files, and how gb::Patterns
 * hands out items copied from the prototypes it registers. The fixture gives each test a new
 * folder and a new Backend; texts are written to the folder, loaded, and the returned library id
 * is used for unloading. Libraries of one Backend share the pattern names and the id counter, so
 * the order of loads and unloads decides what later lines expect. Failures are compared as
 * exception type plus message.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <typeinfo>

#include "Backend.h"
#include "BackendItem.h"
#include "Creature.h"
#include "Exception.h"
#include "GameMath.h"
#include "Hero.h"
#include "IOArchive.h"
#include "Missile.h"
#include "PowerUp.h"
#include "Weapon.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Format selects the kind of library, and the sections under StatsPatterns become patterns by
// their names. NotAPattern is an integer among them, which the loader has to pass over.
const char kStatsLibrary[] = R"(<SECTION name = "Main" >
    <STR name = "Header" value = "Stats of Varn" />
    <STR name = "Format" value = "STATS_P" />
    <SECTION name = "StatsPatterns" >
        <SECTION name = "MANA" >
            <STR name = "Title" value = "Mana" />
            <STR name = "Desc" value = "What spells cost" />
        </SECTION>
        <SECTION name = "HITPOINTS" >
            <STR name = "Title" value = "Hit points" />
            <STR name = "Desc" value = "Life left" />
        </SECTION>
        <INT name = "NotAPattern" value = "1" />
    </SECTION>
</SECTION>
)";

// Several tests lean on details here: Orc stands before Goblin though it sorts after it, Prince
// stores a foreign TypeItemId and a ControledByAI of 1, and its first weapon entry has no id.
// ItemClass decides which C++ class is built, such as 0 for a Weapon and 5 for a Hero.
const char kItemsLibrary[] = R"(<SECTION name = "Main" >
    <STR name = "Header" value = "Items of Varn" />
    <STR name = "Format" value = "ITEMS_P" />
    <SECTION name = "ItemsPatterns" >
        <SECTION name = "Prince" >
            <INT name = "ItemClass" value = "5" />
            <INT name = "Enabled" value = "1" />
            <INT name = "ControledByAI" value = "1" />
            <DOUBLE name = "WalkSpeed" value = "2.5" />
            <INT name = "NextWeaponIndex" value = "1" />
            <SECTION name = "Item" >
                <STR name = "TypeItemId" value = "SomethingElse" />
                <STR name = "TypeTitle" value = "The prince" />
            </SECTION>
            <SECTION name = "Components" >
                <STR name = "0" value = "PrinceObject" />
            </SECTION>
            <SECTION name = "StatItem" >
                <SECTION name = "HITPOINTS" >
                    <INT name = "BaseValue" value = "100" />
                    <INT name = "CurValue" value = "100" />
                </SECTION>
            </SECTION>
            <SECTION name = "WeaponsList" >
                <SECTION name = "0" > <STR name = "WeaponId" value = "" /> </SECTION>
                <SECTION name = "1" > <STR name = "WeaponId" value = "Sword" /> </SECTION>
                <SECTION name = "2" > <STR name = "WeaponId" value = "Bow" /> </SECTION>
            </SECTION>
        </SECTION>
        <SECTION name = "Orc" >
            <INT name = "ItemClass" value = "4" />
            <SECTION name = "Components" >
                <STR name = "0" value = "Enemy" />
            </SECTION>
        </SECTION>
        <SECTION name = "Goblin" >
            <INT name = "ItemClass" value = "4" />
            <SECTION name = "Components" >
                <STR name = "0" value = "GoblinObject" />
                <STR name = "1" value = "Enemy" />
            </SECTION>
            <SECTION name = "AIData" >
                <DOUBLE name = "ViewRange" value = "300" />
            </SECTION>
        </SECTION>
        <SECTION name = "Sword" >
            <INT name = "ItemClass" value = "0" />
            <INT name = "WeaponDicesNum" value = "2" />
            <INT name = "WeaponFacesNum" value = "6" />
            <DOUBLE name = "WeaponDistance" value = "3" />
        </SECTION>
        <SECTION name = "Bow" >
            <INT name = "ItemClass" value = "0" />
            <INT name = "WeaponDicesNum" value = "5" />
            <INT name = "WeaponFacesNum" value = "5" />
            <INT name = "WeaponAction" value = "1" />
            <STR name = "WeaponMissileType" value = "Arrow" />
        </SECTION>
        <SECTION name = "Arrow" >
            <INT name = "ItemClass" value = "6" />
            <INT name = "MissileDicesNum" value = "1" />
            <INT name = "MissileFacesNum" value = "4" />
            <DOUBLE name = "MissileSpeed" value = "20" />
        </SECTION>
        <SECTION name = "HealthPotion" >
            <INT name = "ItemClass" value = "1" />
            <SECTION name = "PowerUpSec" >
                <INT name = "HITPOINTS" value = "25" />
            </SECTION>
        </SECTION>
    </SECTION>
</SECTION>
)";

// The levels are stored out of name order, and Version is no section and so no level. Level10
// keeps IsWater as a string and StartPosX as an integer, and AnimFiles holds an integer, to show
// what a value of the wrong type loads as.
const char kLevelsDesc[] = R"(<SECTION name = "Main" >
    <INT name = "Version" value = "3" />
    <SECTION name = "Level2" >
        <STR name = "TwlFileName" value = "Caves.twl" />
        <STR name = "LevelName" value = "The caves" />
        <INT name = "IsWater" value = "2" />
        <STR name = "DialogFile" value = "caves.ddf" />
    </SECTION>
    <SECTION name = "Level10" >
        <STR name = "TwlFileName" value = "a.b.twl" />
        <STR name = "IsWater" value = "1" />
        <INT name = "StartPosX" value = "5" />
    </SECTION>
    <SECTION name = "Level1" >
        <STR name = "TwlFileName" value = "Forest.twl" />
        <STR name = "NaviMeshPath" value = "Forest.nav" />
        <STR name = "LGTPath" value = "Forest.lgt" />
        <DOUBLE name = "StartPosX" value = "1.5" />
        <DOUBLE name = "StartPosY" value = "-2" />
        <DOUBLE name = "StartPosZ" value = "300.25" />
        <DOUBLE name = "StartYaw" value = "90" />
        <SECTION name = "AdditionalPackages" >
            <STR name = "0" value = "Trees.pbs" />
        </SECTION>
        <SECTION name = "BackendLibs" >
            <STR name = "0" value = "Stats.pat" />
            <STR name = "1" value = "Items.pat" />
        </SECTION>
        <SECTION name = "EnabledChars" >
            <STR name = "0" value = "Prince" />
            <STR name = "1" value = "Princess" />
        </SECTION>
        <SECTION name = "AnimFiles" >
            <STR name = "0" value = "intro.cut" />
            <INT name = "1" value = "7" />
        </SECTION>
        <SECTION name = "Soundtracks" >
            <STR name = "0" value = "t0.mp3" />
            <STR name = "1" value = "t1.mp3" />
            <STR name = "2" value = "t2.mp3" />
            <STR name = "10" value = "t10.mp3" />
        </SECTION>
    </SECTION>
</SECTION>
)";

// A pattern file with the given root entries.
std::string Library(const std::string& body) { return "<SECTION name = \"Main\" >\n" + body + "</SECTION>\n"; }

// Puts `extra` inside the pattern's section, right after ItemClass, so it must be complete entries
// in the file's syntax. Nothing is escaped: a quotation mark in `name` would end the text early.
std::string ItemPattern(const std::string& name, int itemClass, const std::string& extra = "") {
  return "<SECTION name = \"" + name + "\" ><INT name = \"ItemClass\" value = \"" + std::to_string(itemClass) +
         "\" />" + extra + "</SECTION>\n";
}

// Adds the Format entry and the ItemsPatterns section around the patterns. Without a valid Format
// the load ends with "Invalid file format!" before a pattern is registered.
std::string ItemsLibrary(const std::string& patterns) {
  return Library("<STR name = \"Format\" value = \"ITEMS_P\" />\n<SECTION name = \"ItemsPatterns\" >\n" + patterns +
                 "</SECTION>\n");
}

// Fixture shared by the tests below. It has the same name as the class under test, so that class
// is written gb::Patterns throughout.
class Patterns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kxtest::FreshTempFolder("kx_backend_");
  }
  // Runs after a failed ASSERT as well, so the folder goes in that case too. The backend is still
  // alive at this point.
  void TearDown() override { fs::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to a loader. Writing a name again replaces the old content.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Loads the library and returns its id.
  std::int32_t Load(const std::string& name, const std::string& text) {
    // The texts load only while UsePackedArchives is false, since a text file read as a packed one
    // is rejected.
    return backend.LoadPatterns(Write(name, text), UsePackedArchives);
  }

  // The exception's type and message, or "" when none is thrown.
  template <class F>
  static std::string Failure(F&& f) {
    // Catching by reference keeps the thrown class, so typeid tells a plain Exception from one
    // derived from it. Names of derived classes depend on the compiler, which is why the expected
    // strings are built with typeid too. Exceptions outside this family pass through to the test
    // framework.
    try {
      f();
    } catch (const Exception& e) {
      return std::string(typeid(e) == typeid(Exception) ? "Exception" : typeid(e).name()) + ": " + e.message;
    }
    return "";
  }

  fs::path dir;
  // Made anew for each test, so library ids start at 0 in each of them.
  gb::Backend backend;
};

// Gives the names of item patterns, in name order; stat patterns are not among them.
std::list<std::string> Names(const gb::Patterns& patterns) {
  std::list<std::string> names;
  patterns.GetItemPatternNames(names);
  return names;
}

}  // namespace

TEST_F(Patterns, LibrariesLoadAndHandOutIndependentCopies) {
  // Stats and items libraries draw their ids from one counter: 0 here, 1 for the next.
  EXPECT_EQ(Load("Stats.pat", kStatsLibrary), 0);
  EXPECT_EQ(Load("Items.pat", kItemsLibrary), 1);
  const gb::Patterns& patterns = backend.Patterns;
  ASSERT_NE(patterns.FindStatPattern("HITPOINTS"), nullptr);
  EXPECT_EQ(patterns.FindStatPattern("HITPOINTS")->Title, "Hit points");
  EXPECT_EQ(patterns.FindStatPattern("MANA")->Desc, "What spells cost");
  // A plain entry beside the pattern sections is skipped without an error.
  EXPECT_EQ(patterns.FindStatPattern("NotAPattern"), nullptr);
  EXPECT_EQ(patterns.Libraries().at(1)->Header, "Items of Varn");
  EXPECT_EQ(patterns.Libraries().at(0)->Format, gb::PatternLibrary::FormatStats);

  EXPECT_EQ(Names(patterns),
            (std::list<std::string>{"Arrow", "Bow", "Goblin", "HealthPotion", "Orc", "Prince", "Sword"}));
  struct Case {
    const char* name;
    std::int32_t itemClass;
    const std::type_info& type;
  } cases[] = {
      {"Prince", gb::ItemClassHero, typeid(gb::Hero)},
      {"Goblin", gb::ItemClassCreature, typeid(gb::Creature)},
      {"Sword", gb::ItemClassWeapon, typeid(gb::Weapon)},
      {"Arrow", gb::ItemClassMissile, typeid(gb::Missile)},
      {"HealthPotion", gb::ItemClassPowerUp, typeid(gb::PowerUp)},
  };
  for (const Case& c : cases) {
    const gb::BackendItem* prototype = patterns.FindItemPattern(c.name);
    ASSERT_NE(prototype, nullptr) << c.name;
    // The name comes from the section, as these patterns store either no TypeItemId or, for
    // Prince, a different one.
    EXPECT_EQ(prototype->TypeItemId, c.name);
    // The caller owns what CreateItem returns. Both overloads are used, one with a C string and
    // one with a std::string, and they must give separate objects.
    std::unique_ptr<gb::BackendItem> a(patterns.CreateItem(c.name));
    std::unique_ptr<gb::BackendItem> b(patterns.CreateItem(std::string(c.name)));
    ASSERT_NE(a, nullptr) << c.name;
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(a.get(), prototype);
    EXPECT_EQ(a->ItemClass, c.itemClass);
    const auto& made = *a;
    // On a reference to a polymorphic object typeid gives the class really built, which a correct
    // ItemClass number alone would not prove.
    EXPECT_EQ(typeid(made), c.type) << c.name;
    EXPECT_EQ(a->TypeItemId, c.name);
  }
  EXPECT_EQ(patterns.CreateItem("Nobody"), nullptr);
  // The cast names the C string overload; a null name gives null, just as an unknown one does.
  EXPECT_EQ(patterns.CreateItem(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(patterns.FindItemPattern("Nobody"), nullptr);

  // The pattern's name wins over a stored TypeItemId; the rest of the item loads.
  std::unique_ptr<gb::BackendItem> prince(patterns.CreateItem("Prince"));
  // A second view of the same object; `prince` keeps the ownership.
  auto* hero = dynamic_cast<gb::Hero*>(prince.get());
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->TypeTitle, "The prince");
  EXPECT_FALSE(hero->ControledByAI);  // a clone of a hero is never AI-driven
  // The prototype still has the stored 1, so the flag is cleared when the copy is made and not
  // while loading.
  EXPECT_TRUE(static_cast<const gb::Hero*>(patterns.FindItemPattern("Prince"))->ControledByAI);
  EXPECT_EQ(hero->GetSpeed(), 2.5f);
  EXPECT_TRUE(hero->Enabled);

  // Copies change independently of each other and of the prototype.
  std::unique_ptr<gb::BackendItem> other(patterns.CreateItem("Prince"));
  hero->ChangeStat("HITPOINTS", -60);
  hero->Components.insert("Extra");
  // 100 - 60 = 40 in this copy, while the second copy and the prototype stay at 100, so stats and
  // components must not be shared between them.
  EXPECT_EQ(hero->GetStatValue("HITPOINTS"), 40);
  EXPECT_EQ(other->GetStatValue("HITPOINTS"), 100);
  EXPECT_EQ(patterns.FindItemPattern("Prince")->GetStatValue("HITPOINTS"), 100);
  EXPECT_FALSE(patterns.FindItemPattern("Prince")->HasComponent("Extra"));

  // The hero picks its weapons in list order; position 0 is the base attack.
  std::string id;
  // NextWeaponIndex is stored as 1, so the first call takes position 1 and the second position 2.
  // The third finds the list used up and returns false rather than going round to the start.
  EXPECT_TRUE(hero->TakeNextWeapon(id));
  EXPECT_EQ(id, "Sword");
  EXPECT_TRUE(hero->TakeNextWeapon(id));
  EXPECT_EQ(id, "Bow");
  EXPECT_FALSE(hero->TakeNextWeapon(id));
  hero->SelectWeapon(1);
  EXPECT_EQ(hero->GetCurrentWeaponId(), "Sword");
  hero->SelectWeapon(2);
  EXPECT_EQ(hero->GetCurrentWeaponIndex(), 2);
  // The calls above advanced the index of `hero` alone; the other copy still has the stored 1.
  EXPECT_EQ(static_cast<gb::Hero*>(other.get())->NextWeaponIndex, 1);

  // Creatures without "ControledByAI" are player-controlled, as stored.
  std::unique_ptr<gb::BackendItem> goblin(patterns.CreateItem("Goblin"));
  EXPECT_FALSE(static_cast<gb::Creature*>(goblin.get())->ControledByAI);
  EXPECT_EQ(static_cast<gb::Creature*>(goblin.get())->AIData.ViewRange, 300.0);

  // Damage stays within the dice.
  RandomInt(0, 0);
  // Seeding comes after a first RandomInt call, so whatever that call does to the state of rand is
  // replaced by the fixed seed.
  std::srand(11);
  std::unique_ptr<gb::BackendItem> sword(patterns.CreateItem("Sword"));
  std::unique_ptr<gb::BackendItem> bow(patterns.CreateItem("Bow"));
  std::unique_ptr<gb::BackendItem> arrow(patterns.CreateItem("Arrow"));
  // The low marks start above the highest possible roll and the high marks below the lowest, so
  // the first roll replaces them both.
  int swordLo = 99, swordHi = 0, arrowLo = 99, arrowHi = 0;
  for (int i = 0; i < 2000; ++i) {
    const int s = static_cast<gb::Weapon*>(sword.get())->RollDamage();
    const int a = static_cast<gb::Missile*>(arrow.get())->RollDamage();
    swordLo = std::min(swordLo, s), swordHi = std::max(swordHi, s);
    arrowLo = std::min(arrowLo, a), arrowHi = std::max(arrowHi, a);
    // The bow has 5 dice of 5 faces, yet rolls 0: with WeaponAction 1 and a missile type set, its
    // own dice do no damage.
    ASSERT_EQ(static_cast<gb::Weapon*>(bow.get())->RollDamage(), 0);
  }
  // Two dice of 6 faces give 2 to 12, and one of 4 faces gives 1 to 4. With 2000 rolls both ends
  // are as good as certain to turn up, so the exact limits can be expected.
  EXPECT_EQ(swordLo, 2);
  EXPECT_EQ(swordHi, 12);
  EXPECT_EQ(arrowLo, 1);
  EXPECT_EQ(arrowHi, 4);
  // WeaponDistance is stored as 3 and the square, 9, is worked out from it.
  EXPECT_EQ(static_cast<gb::Weapon*>(sword.get())->WeaponDistanceSquared, 9.0);
  EXPECT_EQ(static_cast<gb::Weapon*>(bow.get())->GetMissileType(), "Arrow");
  std::unique_ptr<gb::BackendItem> potion(patterns.CreateItem("HealthPotion"));
  EXPECT_EQ(static_cast<gb::PowerUp*>(potion.get())->GetStatValue("HITPOINTS"), 25);
}

TEST_F(Patterns, ComponentsFindTheFirstPatternInNameOrder) {
  Load("Items.pat", kItemsLibrary);
  // Enemy is the second component of Goblin and the first of Orc, so neither file order nor the
  // position among the components counts, just the pattern's name.
  EXPECT_EQ(backend.Patterns.FindPatternWithComponent("Enemy"), "Goblin");  // loaded after Orc
  EXPECT_EQ(backend.Patterns.FindPatternWithComponent("GoblinObject"), "Goblin");
  EXPECT_EQ(backend.Patterns.FindPatternWithComponent(std::string("PrinceObject")), "Prince");
  // An unknown component and a null one both give an empty name, not an error.
  EXPECT_EQ(backend.Patterns.FindPatternWithComponent("Nothing"), "");
  EXPECT_EQ(backend.Patterns.FindPatternWithComponent(static_cast<const char*>(nullptr)), "");
}

TEST_F(Patterns, ComponentSearchesFollowLoadingReplacingAndUnloading) {
  // Builds a Components section with the keys 0, 1 and so on, to be passed to ItemPattern as its
  // extra entries.
  auto components = [](std::initializer_list<const char*> names) {
    std::string list = "<SECTION name = \"Components\" >";
    int i = 0;
    for (const char* name : names)
      list += "<STR name = \"" + std::to_string(i++) + "\" value = \"" + name + "\" />";
    return list + "</SECTION>";
  };
  gb::Patterns& patterns = backend.Patterns;
  auto find = [&](const char* component) { return patterns.FindPatternWithComponent(component); };
  Load("a.pat", ItemsLibrary(ItemPattern("Sword", 0, components({"Blade", "Hilt"})) +
                             ItemPattern("Axe", 0, components({"Blade"}))));
  // Both patterns have Blade and Sword was stored first, but Axe sorts before it.
  EXPECT_EQ(find("Blade"), "Axe");
  EXPECT_EQ(find("Hilt"), "Sword");
  // A pattern earlier in name order, and a Sword of other components.
  const std::int32_t b = Load("b.pat", ItemsLibrary(ItemPattern("Anvil", 2, components({"Blade"})) +
                                                    ItemPattern("Sword", 0, components({"Pommel"}))));
  // Anvil sorts before Axe and takes over Blade. The new Sword replaces the old one with its
  // components, so Hilt finds nothing any more; a search result kept from before this load would
  // be wrong.
  EXPECT_EQ(find("Blade"), "Anvil");
  EXPECT_EQ(find("Hilt"), "");
  EXPECT_EQ(find("Pommel"), "Sword");
  // Takes Anvil and Sword away, so Blade falls back to Axe. The Sword of the first library does
  // not return, which leaves Pommel without a pattern.
  EXPECT_TRUE(patterns.UnloadLibrary(b, false));
  EXPECT_EQ(find("Blade"), "Axe");
  EXPECT_EQ(find("Pommel"), "");
  patterns.Clear();
  EXPECT_EQ(find("Blade"), "");
}

TEST_F(Patterns, SharedNamesGoWithTheFirstLibraryUnloadedInEitherOrder) {
  // Both libraries have a Sword; Axe is in the first alone and Shield in the second alone, which
  // shows what each unload removes.
  const std::string first = ItemsLibrary(ItemPattern("Sword", 0) + ItemPattern("Axe", 0));
  const std::string second =
      ItemsLibrary(ItemPattern("Sword", 0, "<INT name = \"ManaUsed\" value = \"4\" />") + ItemPattern("Shield", 2));
  // The backend is not reset between the two rounds, so the second one gets the ids 2 and 3.
  for (bool firstGoesFirst : {true, false}) {
    SCOPED_TRACE(firstGoesFirst);
    const std::int32_t a = Load("a.pat", first);
    const std::int32_t b = Load("b.pat", second);
    EXPECT_EQ(b, a + 1);
    // The later library's pattern replaced the earlier one's.
    EXPECT_EQ(static_cast<const gb::Weapon*>(backend.Patterns.FindItemPattern("Sword"))->ManaUsed, 4);
    EXPECT_TRUE(backend.Patterns.UnloadLibrary(firstGoesFirst ? a : b, false));
    // Unloading removes patterns by name, whichever library they came from. With `a` gone first,
    // Sword and Axe are missing and Shield stays; with `b` first, Sword and Shield are missing and
    // Axe stays.
    EXPECT_EQ(backend.Patterns.FindItemPattern("Sword"), nullptr);
    EXPECT_EQ(backend.Patterns.FindItemPattern("Axe") != nullptr, !firstGoesFirst);
    EXPECT_EQ(backend.Patterns.FindItemPattern("Shield") != nullptr, firstGoesFirst);
    // Sword is already gone by now; the second unload must accept that and still report success.
    EXPECT_TRUE(backend.Patterns.UnloadLibrary(firstGoesFirst ? b : a, false));
    EXPECT_TRUE(Names(backend.Patterns).empty());
    // An id is forgotten once its library is unloaded, so using it again returns false.
    EXPECT_FALSE(backend.Patterns.UnloadLibrary(a, false));
    EXPECT_TRUE(backend.Patterns.Libraries().empty());
  }
  // Two rounds of two loads used 0 to 3, and unloading does not give ids back.
  EXPECT_EQ(backend.Patterns.NextLibraryId(), 4);  // ids keep counting up
  EXPECT_FALSE(backend.Patterns.UnloadLibrary(99, false));

  // Keep marks the library unloaded and leaves its patterns.
  const std::int32_t kept = Load("a.pat", first);
  EXPECT_TRUE(backend.Patterns.UnloadLibrary(kept, true));
  // Unlike a plain unload, this leaves the library's entry in the list, where Loaded and Keep
  // record its state.
  EXPECT_FALSE(backend.Patterns.Libraries().at(kept)->Loaded);
  EXPECT_TRUE(backend.Patterns.Libraries().at(kept)->Keep);
  EXPECT_NE(backend.Patterns.FindItemPattern("Axe"), nullptr);

  // Stats libraries unload their stat patterns only.
  const std::int32_t stats = Load("s.pat", Library("<STR name = \"Format\" value = \"STATS_P\" />"
                                                   "<SECTION name = \"StatsPatterns\" ><SECTION name = \"Axe\" >"
                                                   "</SECTION></SECTION>"));
  ASSERT_NE(backend.Patterns.FindStatPattern("Axe"), nullptr);
  // Stat and item patterns have separate names. The Axe item of the kept library must survive the
  // unloading of a stat that is also called Axe.
  EXPECT_TRUE(backend.Patterns.UnloadLibrary(stats, false));
  EXPECT_EQ(backend.Patterns.FindStatPattern("Axe"), nullptr);
  EXPECT_NE(backend.Patterns.FindItemPattern("Axe"), nullptr);
  backend.Patterns.Clear();
  // Clear starts the ids at 0 again, which unloading does not do.
  EXPECT_EQ(backend.Patterns.NextLibraryId(), 0);
  EXPECT_TRUE(Names(backend.Patterns).empty());
}

TEST_F(Patterns, BrokenPatternFilesGiveTheirMessages) {
  for (const char* format :
       {"", "<STR name = \"Format\" value = \"ITEMS\" />", "<INT name = \"Format\" value = \"2\" />"}) {
    // A missing Format, an unknown one and one stored as an integer end in the same message.
    EXPECT_EQ(Failure([&] { Load("bad.pat", Library(format)); }), "Exception: Invalid file format!") << format;
  }
  // A file refused for its format uses up no id and leaves no library entry.
  EXPECT_EQ(backend.Patterns.NextLibraryId(), 0);
  EXPECT_TRUE(backend.Patterns.Libraries().empty());

  // The loader itself reports the format by its own class.
  Section root;
  root.AddString("Format", "stats_p");
  // The comparison is case-sensitive, so "stats_p" is refused. Called directly, Load throws
  // EInvalidFileFormat; through LoadPatterns the same failure arrives as a plain Exception.
  EXPECT_THROW(backend.Patterns.Load(&root), EInvalidFileFormat);

  // A bad class ends the load; what came before it stays registered.
  EXPECT_EQ(
      Failure([&] { Load("bad.pat", ItemsLibrary(ItemPattern("A", 3) + ItemPattern("B", 7) + ItemPattern("C", 3))); }),
      "Exception: Invalid item class!");
  // A is registered, B with class 7 throws and C is never reached. The id was taken before the
  // patterns were read, so the half-loaded library has id 0 and can be unloaded by it to remove A.
  EXPECT_EQ(backend.Patterns.NextLibraryId(), 1);
  EXPECT_EQ(Names(backend.Patterns), (std::list<std::string>{"A"}));
  EXPECT_TRUE(backend.Patterns.UnloadLibrary(0, false));
  // Classes below the range are refused like those above it.
  EXPECT_EQ(Failure([&] { Load("neg.pat", ItemsLibrary(ItemPattern("A", -1))); }), "Exception: Invalid item class!");

  const std::string missing = (dir / "none.pat").string();
  EXPECT_EQ(Failure([&] { backend.LoadPatterns(missing, false); }),
            std::string(typeid(EInvalidFileRead).name()) + ": Reading file " + missing + " error!");
  // The first blank after the colon comes from Failure's separator, the second from the message
  // itself. The result is the same for text and packed files.
  EXPECT_EQ(Failure([&] { backend.LoadPatterns("", false); }),
            std::string(typeid(EInvalidFileRead).name()) + ":  doesn't exist!");
  EXPECT_EQ(Failure([&] { backend.LoadPatterns("", true); }),
            std::string(typeid(EInvalidFileRead).name()) + ":  doesn't exist!");
  // A damaged file: the parser's own message, unchanged.
  EXPECT_EQ(
      Failure([&] { Load("cut.pat", "<SECTION name = \"Main\" >\n<STR name = \"Format\" value = \"ITEMS_P />\n"); }),
      std::string(typeid(EInvalidFileRead).name()) + ": No ending quotation mark!");
  // A text file read as a packed one.
  EXPECT_EQ(
      Failure([&] { backend.LoadPatterns(Write("text.pat", kStatsLibrary), true); }).find(": Invalid file format"),
      std::string(typeid(EInvalidFileRead).name()).size());
}

TEST_F(Patterns, PackedPatternFilesLoadToo) {
  {
    // The text library's prototypes saved again into a packed library.
    std::unique_ptr<TextFileIOArchive> in(CreateTextFileIOArchive(Write("Items.pat", kItemsLibrary)));
    // The archive's root holds the parsed sections only after Read, so this has to come before the
    // root is handed to Load.
    in->Read();
    const std::string packedPath = (dir / "Items.bin").string();
    std::unique_ptr<FileIOArchive> out(CreateFileIOArchive(packedPath));
    // A registry apart from the backend's, so that the packed library below is the backend's first
    // and gets id 0.
    gb::Patterns source;
    source.Load(in->root.get());
    Section* patterns = out->root->AddSection("ItemsPatterns");
    out->root->AddString("Format", "ITEMS_P");
    std::list<std::string> names;
    source.GetItemPatternNames(names);
    for (const std::string& name : names) {
      Section* s = patterns->AddSection(name);
      // The class number is written beside the item's own data, because loading needs it to choose
      // the class to build.
      s->AddInt("ItemClass", source.FindItemPattern(name)->ItemClass);
      // FindItemPattern gives a const prototype; the cast lets Save be called on it.
      const_cast<gb::BackendItem*>(source.FindItemPattern(name))->Save(s);
    }
    // Must come before the load, which opens the file by its path. The archive object still exists
    // then, so Write itself has to leave a complete file.
    out->Write();
    EXPECT_EQ(backend.LoadPatterns(packedPath, true), 0);
  }
  // The archives and the source registry are destroyed by now, so the item can draw on nothing but
  // what the backend loaded.
  std::unique_ptr<gb::BackendItem> prince(backend.Patterns.CreateItem("Prince"));
  ASSERT_NE(prince, nullptr);
  // The entry without a weapon id at position 0 is saved and loaded too; dropping it would shift
  // the positions of the others.
  EXPECT_EQ(static_cast<gb::Hero*>(prince.get())->WeaponsList.size(), 3u);
  EXPECT_EQ(prince->GetStatBase("HITPOINTS"), 100);
}

TEST_F(Patterns, LevelListInByteOrderWithEveryKeyAndDefault) {
  const std::string path = Write("Levels.desc", kLevelsDesc);
  backend.LoadLevels(path, UsePackedArchives);
  gb::Levels& levels = backend.Levels;
  // Version is an integer and not counted. Byte order puts Level1 first, then Level10, then
  // Level2, because "1" sorts before "2" whatever follows.
  ASSERT_EQ(levels.GetLevelCount(), 3);
  EXPECT_EQ(levels.CurrentLevel, 0);
  EXPECT_EQ(levels.GetCurrentLevel(), levels.GetLevel(0));
  // Indexes run from 0 to 2 here; those outside give null and do not throw.
  EXPECT_EQ(levels.GetLevel(-1), nullptr);
  EXPECT_EQ(levels.GetLevel(3), nullptr);

  const gb::LevelInfo* forest = levels.GetLevel(0);  // Level1
  EXPECT_EQ(forest->TwlFileName, "Forest.twl");
  // Level1 stores no LevelName, so the name is taken from the level file's name without its
  // extension.
  EXPECT_EQ(forest->GetLevelName(), "Forest");
  EXPECT_EQ(forest->GetNaviMeshPath(), "Forest.nav");
  EXPECT_EQ(forest->GetLGTPath(), "Forest.lgt");
  EXPECT_EQ(forest->StartPosX, 1.5f);
  EXPECT_EQ(forest->StartPosY, -2.0f);
  EXPECT_EQ(forest->StartPosZ, 300.25f);
  EXPECT_EQ(forest->StartYaw, 90.0);
  EXPECT_FALSE(forest->IsWater);
  EXPECT_EQ(forest->AdditionalPackages, (std::list<std::string>{"Trees.pbs"}));
  EXPECT_EQ(forest->BackendLibs, (std::list<std::string>{"Stats.pat", "Items.pat"}));
  EXPECT_EQ(forest->EnabledChars, (std::list<std::string>{"Prince", "Princess"}));
  // An entry that is not a string becomes an empty one and keeps its place in the list.
  EXPECT_EQ(forest->AnimFiles, (std::list<std::string>{"intro.cut", ""}));
  // The keys sort as text, so "10" comes before "2" and t10.mp3 before t2.mp3.
  EXPECT_EQ(forest->Soundtracks, (std::vector<std::string>{"t0.mp3", "t1.mp3", "t10.mp3", "t2.mp3"}));
  EXPECT_EQ(forest->GetDialogFile(), "");

  const gb::LevelInfo* ab = levels.GetLevel(1);  // Level10
  // Only the last dot cuts the name: "a.b.twl" gives "a.b". The two checks below it show that a
  // value of the wrong type is not converted but gives the default.
  EXPECT_EQ(ab->GetLevelName(), "a.b");
  EXPECT_FALSE(ab->IsWater);       // stored as a string
  EXPECT_EQ(ab->StartPosX, 0.0f);  // stored as an integer
  EXPECT_TRUE(ab->BackendLibs.empty());
  const gb::LevelInfo* caves = levels.GetLevel(2);  // Level2
  // A stored LevelName wins over the one taken from "Caves.twl".
  EXPECT_EQ(caves->GetLevelName(), "The caves");
  // Stored as 2, so true is not limited to a value of 1.
  EXPECT_TRUE(caves->IsWater);
  EXPECT_EQ(caves->GetDialogFile(), "caves.ddf");

  // A file that names no file leaves the list in place.
  const std::string missing = (dir / "Nothing.desc").string();
  EXPECT_EQ(Failure([&] { backend.LoadLevels(missing, false); }),
            std::string(typeid(EInvalidFileRead).name()) + ": Reading file " + missing + " error!");
  // The file is read before the old list is dropped, so a failed load leaves the three levels as
  // they were.
  EXPECT_EQ(levels.GetLevelCount(), 3);
  EXPECT_EQ(Failure([&] { backend.LoadLevels("", false); }),
            std::string(typeid(EInvalidFileRead).name()) + ":  doesn't exist!");
  EXPECT_EQ(levels.GetLevelCount(), 3);

  // Loading again discards the old list; a root without sections gives none.
  backend.LoadLevels(
      Write("Flat.desc", Library("<INT name = \"a\" value = \"1\" /><STR name = \"b\" value = \"x\" />")), false);
  EXPECT_EQ(levels.GetLevelCount(), 0);
  // With no levels the current index is -1, outside the valid range, and the current level is
  // null. Callers have to check for that after a load.
  EXPECT_EQ(levels.CurrentLevel, -1);
  EXPECT_EQ(levels.GetCurrentLevel(), nullptr);
}

TEST_F(Patterns, EmptyLevelSectionTakesEveryDefault) {
  backend.LoadLevels(
      Write("One.desc", Library("<SECTION name = \"L\" ></SECTION>"
                                "<SECTION name = \"M\" ><STR name = \"TwlFileName\" value = \"NoPoint\" />"
                                "<INT name = \"Soundtracks\" value = \"1\" /></SECTION>")),
      false);
  // A section without entries still counts as a level.
  ASSERT_EQ(backend.Levels.GetLevelCount(), 2);
  const gb::LevelInfo* l = backend.Levels.GetLevel(0);
  EXPECT_EQ(l->TwlFileName, "");
  // The fields are read directly, because GetLevelName may work out a name where the field is
  // empty, as it does for the second level.
  EXPECT_EQ(l->LevelName, "");
  EXPECT_EQ(l->NaviMeshPath, "");
  EXPECT_EQ(l->LGTPath, "");
  EXPECT_EQ(l->DialogFile, "");
  EXPECT_EQ(l->StartPosX, 0.0f);
  EXPECT_EQ(l->StartPosY, 0.0f);
  EXPECT_EQ(l->StartPosZ, 0.0f);
  EXPECT_EQ(l->StartYaw, 0.0);
  EXPECT_FALSE(l->IsWater);
  EXPECT_TRUE(l->AdditionalPackages.empty() && l->BackendLibs.empty() && l->EnabledChars.empty() &&
              l->AnimFiles.empty() && l->Soundtracks.empty());
  // A file name without a dot is used whole.
  EXPECT_EQ(backend.Levels.GetLevel(1)->GetLevelName(), "NoPoint");
  // Soundtracks is an integer here where a section is expected, and is treated as if it were
  // absent.
  EXPECT_TRUE(backend.Levels.GetLevel(1)->Soundtracks.empty());
}
