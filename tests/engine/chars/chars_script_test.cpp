// Character and motion scripts: the line rules, every keyword's effect, the
// type table's lookups, and scripts that break the limits.
#include <cstring>

#include "chars_fixture.h"

namespace {

using CharsScript = CharsTest;

// An archive of a script (and a motion script "m.mot") with no models.
kxchr::Archive Scripts(const std::string& type, const std::string& script, const std::string& motions = "") {
  // The motion member is always in the archive, empty by default, so a script that names "m.mot"
  // finds it. The script's file name is built from `type`, which therefore has to match the name
  // given to Load.
  return {kxchr::TextMember(type + ".scr", script), kxchr::TextMember("m.mot", motions)};
}

// One layer reading "m.mot", plus the given lines.
std::string OneLayer(const std::string& more = "") {
  // Callers end `more` with an empty line, because the last line of a script is not interpreted
  // and would otherwise be lost.
  return "NUM_LAYERS 1\nMESH_LAYER 0\nMOT_FILE m.mot\n" + more;
}

// Each case loads its script as a new type and hands the finished table entry to its check. A
// keyword after the doubtful line, or a neighbouring field, shows that reading went on.
TEST_F(CharsScript, LinesKeywordsAndArguments) {
  struct Case {
    const char* what;
    std::string script;
    void (*check)(const CHR_CharacterType&);
  } cases[] = {
      {"the last line is read but never interpreted", "NUM_LAYERS 1\nMAX_HEALTH 7",
       [](const CHR_CharacterType& t) { EXPECT_EQ(t.MaxHealth, 0.0f); }},
      {"one more line keeps it", "NUM_LAYERS 1\nMAX_HEALTH 7\n\n",
       [](const CHR_CharacterType& t) { EXPECT_EQ(t.MaxHealth, 7.0f); }},
      {"keywords in any case, argument words as listed",
       "num_layers 2\nMesh_Layer 1\nanimation_type anb\nomit_normals\nmesh_layer 0\nanimation_type ATTACHED\n\n",
       [](const CHR_CharacterType& t) {
         // The refusal takes away the layers but not the flags, so Flags still proves that the
         // small-letter keyword was understood.
         EXPECT_EQ(t.NumLayers, 0);  // refused: an attached first layer
         EXPECT_EQ(t.Flags, CHR_OMIT_NORMALS);
       }},
      {"an animation type in small letters sets nothing",
       "NUM_LAYERS 1\nMESH_LAYER 0\nANIMATION_TYPE mrp\nOMIT_NORMALS\n\n",
       [](const CHR_CharacterType& t) {
         // The layer count is asserted, not expected, because the next line reads through Layers,
         // which is null for a refused type.
         ASSERT_EQ(t.NumLayers, 1);
         EXPECT_EQ(t.Layers[0].AnimationType, CHR_ANIM_ANM);
         EXPECT_EQ(t.Flags, CHR_OMIT_NORMALS);
       }},
      {"integers in hexadecimal and octal; a missing argument leaves its target",
       "NUM_LAYERS 0x9\nMESH_LAYER 010\nLAYER_ACTIVE 0x11\nMESH_LAYER 07\nMESH_LAYER\nLAYER_ACTIVE 5 extra\n"
       "SCALE 2 3\n\n",
       [](const CHR_CharacterType& t) {
         // The numbers follow C notation: 0x9 is 9 layers, 010 is layer 8, 0x11 is 17 and 07 is
         // layer 7. The word after "LAYER_ACTIVE 5" is ignored.
         ASSERT_EQ(t.NumLayers, 9);
         EXPECT_EQ(t.Layers[8].Active, 17);
         EXPECT_EQ(t.Layers[7].Active, 5);  // "MESH_LAYER" alone kept layer 7
         EXPECT_EQ(t.Scale[0], 2.0f);
         EXPECT_EQ(t.Scale[1], 3.0f);
         // SCALE gave two numbers only, so the third axis keeps its default of 1.
         EXPECT_EQ(t.Scale[2], 1.0f);
       }},
      {"the attach bone is the rest of the line; two blanks give it a leading blank",
       "NUM_LAYERS 2\nMESH_LAYER 1\nATTACH_BONE Left Hand\nMESH_LAYER 0\nATTACH_BONE  Bip01\n\n",
       [](const CHR_CharacterType& t) {
         ASSERT_EQ(t.NumLayers, 2);
         EXPECT_STREQ(t.Layers[1].AttachBone, "Left Hand");
         EXPECT_STREQ(t.Layers[0].AttachBone, " Bip01");
       }},
      {"boxes select a layer and a segment and set the override",
       "NUM_LAYERS 2\nBBOXLAYER 1\nBBOXSEG 255\nBBOXMIN -1 -2 -3\nBBOXMAX 4 5 6\n\n",
       [](const CHR_CharacterType& t) {
         // Segment 255 is accepted here, while the limits test below shows 256 being refused.
         const CHR_SegmentBox& b = t.Layers[1].Boxes[255];
         EXPECT_EQ(b.Override, 1);
         EXPECT_EQ(b.MinY, -2.0f);
         EXPECT_EQ(b.MaxZ, 6.0f);
         EXPECT_EQ(t.Layers[0].Boxes[255].Override, 0);
       }},
      {"file names, rotation and offsets",
       "ROTATION 0 90 0\nNUM_LAYERS 1\nMESH_FILE a.kxo\nBONES_FILE b.kxo\nANIM_FILE c.anb\nWEIGHT_FILE d.wgt\n"
       "PART_FILE e.txt\nMOT_FILE f.mot\nMESH_LOCATION_OFFSET 1 2 3\n\n",
       [](const CHR_CharacterType& t) {
         // No MESH_LAYER line comes first here, so the file keywords apply to layer 0, which is
         // selected from the start.
         EXPECT_EQ(t.Rotation[1], 90.0f);
         const CHR_CharacterLayer& l = t.Layers[0];
         EXPECT_STREQ(l.MeshFile, "a.kxo");
         EXPECT_STREQ(l.BonesFile, "b.kxo");
         EXPECT_STREQ(l.AnimFile, "c.anb");
         EXPECT_STREQ(l.WeightFile, "d.wgt");
         EXPECT_STREQ(l.PartFile, "e.txt");
         EXPECT_STREQ(l.MotFile, "f.mot");
         EXPECT_EQ(l.MeshOffset[2], 3.0f);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The names T0, T1 and so on must differ: the table answers a known name with its existing
    // entry, so a repeated name would check the earlier script again. They are in capitals because
    // lookups upper-case the name.
    const std::string name = "T" + std::to_string(n++);
    const int32_t index = Load(Scripts(name, c.script), name);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(Type(index).Name, name.c_str());
    c.check(Type(index));
  }
}

// MOTION and EVENT_NUMBER select a target for the lines that follow. The script visits the motions
// as 2, 1, 0, 3 and 2 again, so a result in the right place comes from the number and not from the
// order.
TEST_F(CharsScript, MotionsAndTheirEvents) {
  const std::string motions =
      "NUM_MOTIONS 4\n"
      "MOTION 2\nMOTION_NAME Swing\nMOTION_FRAMES 4 40\nREACT_NAME Hit\nMOTION_STRENGTH 2.5\nMIN_DISTANCE 7\n"
      "MOTION 1\nBLOCK_FRAME 9\nMOTION_NAME Walk\nBLOCK_FRAME 0x0c\n"  // the name clears the first block
      "MOTION 0\nBLOCK_FRAME 3\nMOTION_NAME Idle\n"
      "MOTION 3\nMOTION_NAME Kick\nBLOCK_FRAME 6\nMIN_DISTANCE 7\nMAX_DISTANCE 8\nMOTION_NAME\n"  // bare
      "MOTION 2\nNUM_EVENTS 5\n"
      "EVENT_NUMBER 0\nEVENT_FRAME 5\nEVENT_TYPE SPEED\nEVENT_SPEED 1 2 3\n"
      "EVENT_NUMBER 1\nEVENT_TYPE COLLISION\nEVENT_HITDISTANCE 9\nEVENT_HEIGHT MED\nEVENT_DAMAGE 4\n"
      "EVENT_NUMBER 2\nEVENT_HITDISTANCE 9\nEVENT_TYPE COLLISION\nEVENT_COLOR 1 2 3\n"
      "EVENT_NUMBER 3\nEVENT_TYPE EMITTER\nEMITTER_NUMBER 6\nEMITTER_OPPOSITE\nEMITTER_BONE R Hand\n"
      "EMITTER_LOCATION 1 2 3\nSOUND_DISTANCE 10 20\n"
      "EVENT_NUMBER 4\nEVENT_TYPE TRAIL\nEVENT_TRAIL 1 2 3 4 5\n"
      "\n";
  const int32_t index = Load(Scripts("M", OneLayer() + "\n", motions), "M");
  ASSERT_GE(index, 0);
  const CHR_MotionTable& table = *Type(index).Layers[0].Motions;
  EXPECT_EQ(table.NumMotions, 4);
  const CHR_Motion& swing = table.Motions[2];
  EXPECT_STREQ(swing.Name, "Swing");
  EXPECT_EQ(swing.FirstFrame, 4);
  EXPECT_EQ(swing.LastFrame, 40);
  EXPECT_STREQ(swing.ReactName, "Hit");
  EXPECT_EQ(swing.Strength, 2.5f);
  EXPECT_EQ(swing.MinDistance, 7.0f);
  // Swing gives a MIN_DISTANCE but no MAX_DISTANCE, so the maximum is the 5000 that MOTION_NAME
  // sets.
  EXPECT_EQ(swing.MaxDistance, 5000.0f);
  EXPECT_EQ(table.Motions[1].Block, 1);
  EXPECT_EQ(table.Motions[1].BlockFrame, 12);
  EXPECT_EQ(table.Motions[0].Block, 0);  // MOTION_NAME after BLOCK_FRAME
  EXPECT_EQ(table.Motions[0].MinDistance, 50.0f);
  // A bare MOTION_NAME keeps the name and still resets the flag and distances.
  const CHR_Motion& kick = table.Motions[3];
  EXPECT_STREQ(kick.Name, "Kick");
  EXPECT_EQ(kick.Block, 0);
  // The reset clears the Block flag but not the frame, so a nonzero BlockFrame does not mean that
  // Block is set.
  EXPECT_EQ(kick.BlockFrame, 6);
  EXPECT_EQ(kick.MinDistance, 50.0f);
  EXPECT_EQ(kick.MaxDistance, 5000.0f);

  ASSERT_EQ(swing.NumEvents, 5);
  const CHR_MotionEvent* e = swing.Events;
  EXPECT_EQ(e[0].Frame, 5);
  EXPECT_EQ(e[0].Type, CHR_EVENT_SPEED);
  EXPECT_EQ(e[0].Speed[2], 3.0f);
  EXPECT_EQ(e[1].Collision.Height, CHR_HEIGHT_MED);
  // Event 1 names its type before the distance and keeps the 9; event 2 has the two lines the
  // other way round and loses it.
  EXPECT_EQ(e[1].Collision.HitDistance, 9.0f);
  EXPECT_EQ(e[1].Collision.Damage, 4.0f);
  EXPECT_EQ(e[2].Collision.HitDistance, 0.0f);  // COLLISION after the distance resets it
  // The first colour number goes in the lowest byte: 1 + 512 + 196608 = 197121.
  EXPECT_EQ(e[2].TrailColor, 1u + 2u * 256u + 3u * 65536u);
  EXPECT_EQ(e[3].Type, CHR_EVENT_EMITTER);
  EXPECT_EQ(e[3].Emitter.Type, 6);
  EXPECT_EQ(e[3].Emitter.Opposite, 1);
  EXPECT_STREQ(e[3].Emitter.BoneName, "R Hand");
  EXPECT_EQ(e[3].Emitter.Location[0], 1.0f);
  // The layouts share their storage: the sound's distances are the
  // emitter's velocity y and z.
  EXPECT_EQ(e[3].Sound.MinDistance, 10.0f);
  EXPECT_EQ(e[3].Emitter.Velocity[1], 10.0f);
  EXPECT_EQ(e[3].Emitter.Velocity[2], 20.0f);
  EXPECT_EQ(e[4].Type, CHR_EVENT_TRAIL);
  EXPECT_EQ(e[4].Trail.On, 1);
  // The first of the five EVENT_TRAIL numbers is the On flag, so the fifth lands in Points[3].
  EXPECT_EQ(e[4].Trail.Points[3], 5);
}

// Refused lines are mixed with valid ones, so the checks show both that a bad number writes
// nothing and that the next good line still works.
TEST_F(CharsScript, ScriptsPastTheirLimitsLoseTheLineAndNothingElse) {
  const std::string script = OneLayer(
      "MAX_HEALTH 3\n"
      "NUM_LAYERS -3\nNUM_LAYERS 100000\n"
      "MESH_LAYER -1\nLAYER_ACTIVE 9\nMESH_LAYER 5\nLAYER_ACTIVE 9\nMESH_LAYER 0\nLAYER_ACTIVE 1\n"
      "BBOXLAYER 3\nBBOXSEG 2\nBBOXLAYER 0\nBBOXSEG 256\nBBOXMIN 1 1 1\nBBOXSEG -1\nBBOXMAX 1 1 1\n"
      "MESH_FILE twenty_characters.kxo\nATTACH_BONE a bone name of thirty-two characters\n"
      "\n");
  // Motion 1 gets nine events so that event 5 would be valid there. With motion 0 selected again
  // it must be refused, since the limit is the current motion's own count.
  const std::string motions =
      "NUM_MOTIONS 1025\nNUM_MOTIONS -1\nNUM_MOTIONS 2\n"
      "MOTION 1024\nMOTION_NAME Lost\nMOTION -1\nMOTION_FRAMES 1 2\n"
      "MOTION 0\nMOTION_NAME a_name_of_twenty_eight_chars\nNUM_EVENTS 2\n"
      "MOTION 1\nNUM_EVENTS 9\nMOTION 0\n"
      "EVENT_NUMBER 5\nEVENT_FRAME 77\n"  // beyond motion 0's own two events
      "EVENT_NUMBER -1\nEVENT_FRAME 78\n"
      "EVENT_NUMBER 1\nEVENT_FRAME 3\nSOUND_NAME a_sound_of_twenty_chr\nEMITTER_BONE a bone of twenty chars\n"
      "NUM_EVENTS -2\nNUM_EVENTS 5000\n"
      "MOTION 1\nEVENT_FRAME 4\n"  // the selected event stays 1; motion 1 has nine
      "\n";
  const int32_t index = Load(Scripts("L", script, motions), "L");
  ASSERT_GE(index, 0);
  const CHR_CharacterType& t = Type(index);
  EXPECT_EQ(t.MaxHealth, 3.0f);
  ASSERT_EQ(t.NumLayers, 1);
  EXPECT_EQ(t.Layers[0].Active, 1);
  // After a refused BBOXSEG the box lines go nowhere; they do not fall back to the segment chosen
  // before. BBOXMIN after 256 and BBOXMAX after -1 therefore leave every override at 0.
  for (const CHR_SegmentBox& b : t.Layers[0].Boxes) EXPECT_EQ(b.Override, 0);
  // A name that does not fit is dropped whole and not cut short, so the field stays empty.
  EXPECT_STREQ(t.Layers[0].MeshFile, "");
  EXPECT_STREQ(t.Layers[0].AttachBone, "");

  const CHR_MotionTable& table = *t.Layers[0].Motions;
  EXPECT_EQ(table.NumMotions, 2);
  EXPECT_STREQ(table.Motions[0].Name, "");
  // The frames 1 and 2 were given after MOTION -1, and a refused motion number must not let them
  // reach motion 0.
  EXPECT_EQ(table.Motions[0].FirstFrame, 0);
  ASSERT_EQ(table.Motions[0].NumEvents, 2);
  // NUM_EVENTS -2 and 5000 come after this event was filled. Its frame is still 3, so a refused
  // count leaves the existing events alone.
  const CHR_MotionEvent& kept = table.Motions[0].Events[1];
  EXPECT_EQ(kept.Frame, 3);
  EXPECT_STREQ(kept.Sound.Name, "");
  EXPECT_STREQ(kept.Emitter.BoneName, "");
  // Neither 77 nor 78, given after the refused event numbers, may land in event 0.
  EXPECT_EQ(table.Motions[0].Events[0].Frame, 0);
  ASSERT_EQ(table.Motions[1].NumEvents, 9);
  // Changing the motion does not reset the event number: 1 was selected under motion 0 and is used
  // for motion 1 as well.
  EXPECT_EQ(table.Motions[1].Events[1].Frame, 4);
  // Only the number beyond the motion's own count is the fatal error.
  ASSERT_EQ(Fatals().size(), 1u);
  // Loading goes on after this error is recorded; the frame 3 checked above was read from a later
  // line.
  EXPECT_EQ(Fatals()[0].message, "Too many events in character");
  EXPECT_TRUE(LogHas("no such layer"));
  EXPECT_TRUE(LogHas("name longer than its field"));
}

// A refused type still takes a table entry and gives a valid index. Callers learn of the refusal
// from the zero layer count, the null Layers and the failing Create.
TEST_F(CharsScript, LayersThatNeedASkeletonRefuseTheType) {
  for (const char* type : {"ANB", "ATTACHED"}) {
    SCOPED_TRACE(type);
    // The second letter gives "RN" and "RT". Both words start with A, so the first letter would
    // give one name twice and the second load would find the first type.
    const std::string name = std::string("R") + type[1];
    // Layer 0 gets no ANIMATION_TYPE and keeps the default ANM, so layer 1 has no ANB first layer
    // to rely on.
    const int32_t index = Load(
        Scripts(name, "NUM_LAYERS 2\nMESH_LAYER 1\nANIMATION_TYPE " + std::string(type) + "\n\n"), name);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Type(index).NumLayers, 0);
    EXPECT_EQ(Type(index).Layers, nullptr);
    EXPECT_EQ(Create(name.c_str()), nullptr);
  }
  EXPECT_TRUE(LogHas("without an ANB first layer"));
}

TEST_F(CharsScript, TheTableFindsLoadsOnceAndKnowsItsLimits) {
  EXPECT_EQ(Load(Scripts("Hero", OneLayer("\n")), "Hero"), 0);
  // The lookup writes to its argument, so it needs a modifiable array and not a string literal.
  char lower[] = "hero";
  EXPECT_EQ(CHR_FindCharacterType(lower), 0);
  EXPECT_STREQ(lower, "HERO");  // the caller's text is upper-cased
  EXPECT_EQ(CHR_LoadCharacterType("HeRo"), 0);
  EXPECT_EQ(NumCharacterTypes, 1);  // nothing loaded the second time
  char empty[] = "";
  // An unused entry has an empty name, so an empty string matches the first of them, here index 1
  // after Hero.
  EXPECT_EQ(CHR_FindCharacterType(empty), 1);  // the first entry never loaded
  EXPECT_EQ(CHR_FindCharacterType(nullptr), -1);

  // No script in the archive: 0, as the loader answers, and nothing counted.
  EXPECT_EQ(Load({kxchr::TextMember("other.txt", "x\n")}, "Nobody"), 0);
  // The 0 returned for a missing script is also Hero's index, so only the count tells that nothing
  // was added.
  EXPECT_EQ(NumCharacterTypes, 1);
  EXPECT_EQ(CHR_LoadCharacterType("SIXTEEN_LETTERS_"), -1);

  // The table is made again with a single entry, so that the second load is already one too many.
  CHR_FreeCharacterTypes();
  CHR_AllocateCharacterTypes(1);
  EXPECT_EQ(Load(Scripts("A", OneLayer("\n")), "A"), 0);
  EXPECT_EQ(Load(Scripts("B", OneLayer("\n")), "B"), -1);
  EXPECT_TRUE(HasFatal("Too many character types"));
  EXPECT_EQ(NumCharacterTypes, 1);
}

TEST_F(CharsScript, AFreedTypeKeepsItsNameAndItsPlace) {
  ASSERT_EQ(Load(kxchr::RigidFigure(), "RIGID"), 0);
  ASSERT_EQ(Load(Scripts("NEXT", OneLayer("\n")), "NEXT"), 1);
  CHR_FreeCharacterType(0);
  EXPECT_STREQ(Type(0).Name, "RIGID");
  EXPECT_EQ(Type(0).Layers, nullptr);
  // The count does not go down and later entries do not move, so NEXT keeps index 1.
  EXPECT_EQ(NumCharacterTypes, 2);
  // The kept name still matches, so this returns the old index without bringing the layers back,
  // and Create goes on failing.
  EXPECT_EQ(CHR_LoadCharacterType("rigid"), 0);
  EXPECT_EQ(Create("RIGID"), nullptr);
}

}  // namespace
