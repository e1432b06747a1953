// Shader scripts: how lines are read, what each keyword line sets in a
// stage, and how the scan registers definitions across script files.
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <d3d8.h>

#include "bsp_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Holds the helpers that turn script text into a shader record in two ways: Parse walks every line
// of the script, while ParseDefinitions walks just the lines that KXBSP_FindDefinitions lists for
// the name. SameRecord then compares the two results. WriteScript puts files in a scripts folder
// under the current one, where KXBSP_ScanShaderScripts finds them and fills KXBSP_Globals.Shaders.
// ParseEveryShader parses each of those entries from disk. Records come back as copies, so a later
// parse can't change what a test holds.
class BspShaderScript : public BspTest {
 protected:
  static Lines LinesOf(const std::string& text) {
    // The size goes along with the pointer, so zero bytes inside the text reach the line reader
    // instead of ending the input.
    return KXBSP_ScriptLines((const uint8_t*)text.data(), text.size());
  }

  // The record of shader "s" whose only stage holds the body lines.
  static KXBSP_ShaderRecord ParseStage(const std::string& body) {
    // The first brace opens the definition and the second opens stage 0, so body lines sit at
    // depth two, where stage keywords are read. The newline after the body keeps its last line
    // apart from the closing brace.
    return Parse("s\n{\n{\n" + body + "\n}\n}\n", "s");
  }

  // Walks the whole script for the name. A name that the script doesn't define gives back the
  // record as KXBSP_NewShaderRecord made it.
  static KXBSP_ShaderRecord Parse(const std::string& script, const char* name) {
    KXBSP_ShaderRecord* fresh = KXBSP_NewShaderRecord();
    KXBSP_ParseScript(LinesOf(script), name, fresh);
    // Copied by value before the engine's allocation is freed, so callers own nothing that needs
    // KX_free.
    const KXBSP_ShaderRecord record = *fresh;
    KX_free(fresh);
    return record;
  }

  // The same record from the lines of the name's definitions alone.
  static KXBSP_ShaderRecord ParseDefinitions(const std::string& script, const char* name) {
    const Lines lines = LinesOf(script);
    // The result is keyed by name, and found->second says where in lines that name's definitions
    // are. The same lines must therefore be passed on to KXBSP_ParseDefinitions.
    const KXBSP_Definitions definitions = KXBSP_FindDefinitions(lines);
    KXBSP_ShaderRecord* fresh = KXBSP_NewShaderRecord();
    // A name without a definition skips the parse and leaves the defaults, which is also what
    // Parse gives for it.
    if (const auto found = definitions.find(name); found != definitions.end())
      KXBSP_ParseDefinitions(lines, found->second, name, fresh);
    const KXBSP_ShaderRecord record = *fresh;
    KX_free(fresh);
    return record;
  }

  static bool SameRecord(const KXBSP_ShaderRecord& a, const KXBSP_ShaderRecord& b) {
    // Compares raw bytes, so all stages and fields take part, including those that no single check
    // names.
    return std::memcmp(&a, &b, sizeof a) == 0;
  }

  // Each entry's record after KXBSP_ParseShader from the scripts folder
  // (null when it got none), in table order.
  static std::vector<std::unique_ptr<KXBSP_ShaderRecord>> ParseEveryShader() {
    std::vector<std::unique_ptr<KXBSP_ShaderRecord>> records;
    // KXBSP_ParseShader opens an entry's script relative to the current folder, so the loop has to
    // run inside scripts. The folder is left again below, because the tests name their files from
    // its parent.
    std::filesystem::current_path("scripts");
    for (int32_t i = 0; i < KXBSP_Globals.NumShaders; ++i) {
      KXBSP_ParseShader(i);
      const KXBSP_Shader& s = KXBSP_Globals.Shaders[i];
      // Loaded and Record must agree: 1 with a record, 0 without.
      EXPECT_EQ(s.Loaded, s.Record ? 1 : 0) << s.Name;
      // A deep copy, so that the records of one run can still be compared after a second run has
      // parsed the same entries again.
      records.push_back(s.Record ? std::make_unique<KXBSP_ShaderRecord>(*s.Record) : nullptr);
    }
    std::filesystem::current_path("..");
    return records;
  }

  static void WriteScript(const std::string& file, const std::string& text) {
    std::filesystem::create_directories("scripts");
    // Binary mode keeps "\n" as one byte on Windows. The stream is a temporary, so the file is
    // flushed and closed by the end of the statement, before a scan can read it.
    std::ofstream(std::filesystem::path("scripts") / file, std::ios::binary) << text;
  }

  // The registered names in table order, duplicates included. A null name becomes "(null)", since
  // a std::string can't be built from a null pointer.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < KXBSP_Globals.NumShaders; ++i)
      names.push_back(KXBSP_Globals.Shaders[i].Name ? KXBSP_Globals.Shaders[i].Name : "(null)");
    return names;
  }
};

TEST_F(BspShaderScript, LinesAreCutTrimmedAndSkipped) {
  // The cases with a zero byte state their length, 13 and 6, because a std::string made from the
  // bare literal would stop at the zero. A zero drops the rest of its own line only:
  // "cut\0here\nnext" gives "cut" and "next".
  const struct {
    std::string text;
    Lines lines;
  } cases[] = {
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"\n\n  \t\nx\n", {"x"}},
      {"map x // a comment\n// whole line\n", {"map x"}},
      {"\t  indented", {"indented"}},
      {"trailing   ", {"trailing"}},
      {"tab kept\t", {"tab kept\t"}},
      {"blank then tab \t", {"blank then tab \t"}},
      {std::string("cut\0here\nnext", 13), {"cut", "next"}},
      {std::string("\0\nonly", 6), {"only"}},
      {"{\n}", {"{", "}"}},
      {"url http://x", {"url http:"}},
  };
  for (const auto& c : cases) EXPECT_EQ(LinesOf(c.text), c.lines) << c.text;
}

// Runs each body through ParseStage and checks the fields it should set. Bare keywords are covered
// too: a depthFunc, blendFunc or tcMod without words leaves the checked field at its default, and
// a bare map or animmap doesn't count the stage.
TEST_F(BspShaderScript, EachKeywordSetsItsStageFields) {
  using S = const KXBSP_ShaderRecord&;
  const struct {
    // Also the trace text, so a failure shows the script lines that caused it.
    std::string body;
    std::function<void(S)> check;
  } cases[] = {
      {"blendFunc add\ndepthWrite", [](S r) { EXPECT_EQ(r.Stages[0].DepthWrite, 1); }},
      {"depthFunc equal", [](S r) { EXPECT_EQ(r.Stages[0].DepthFunc, D3DCMP_EQUAL); }},
      {"depthFunc LESS", [](S r) { EXPECT_EQ(r.Stages[0].DepthFunc, D3DCMP_LESS); }},
      {"depthFunc greater", [](S r) { EXPECT_EQ(r.Stages[0].DepthFunc, D3DCMP_GREATER); }},
      {"depthFunc lequal", [](S r) { EXPECT_EQ(r.Stages[0].DepthFunc, D3DCMP_LESSEQUAL); }},
      {"depthFunc", [](S r) { EXPECT_EQ(r.Stages[0].DepthFunc, D3DCMP_LESSEQUAL); }},
      {"blendFunc GL_ONE GL_ONE",
       [](S r) {
         EXPECT_EQ(r.Stages[0].SourceBlend, D3DBLEND_ONE);
         EXPECT_EQ(r.Stages[0].DestBlend, D3DBLEND_ONE);
         // An additive blend turns depth writing off as a side effect. The first case in the table
         // shows that a depthWrite line after the blend turns it on again.
         EXPECT_EQ(r.Stages[0].DepthWrite, 0);
         EXPECT_EQ(r.Flags, 0x40000u);
       }},
      {"blendFunc add",
       [](S r) {
         EXPECT_EQ(r.Stages[0].SourceBlend, D3DBLEND_ONE);
         EXPECT_EQ(r.Stages[0].DestBlend, D3DBLEND_ONE);
         EXPECT_EQ(r.Stages[0].DepthWrite, 0);
         // The shorthand add must give the same factors, depth write and flag as the spelled out
         // GL_ONE GL_ONE.
         EXPECT_EQ(r.Flags, 0x40000u);
       }},
      {"blendFunc GL_DST_COLOR GL_ONE_MINUS_DST_ALPHA",
       [](S r) {
         // This pair is stored as zero and source colour, so the result is destination times
         // source. That is the same product as filter gives with destination colour and zero,
         // whatever the second word asks for.
         EXPECT_EQ(r.Stages[0].SourceBlend, D3DBLEND_ZERO);
         EXPECT_EQ(r.Stages[0].DestBlend, D3DBLEND_SRCCOLOR);
       }},
      {"blendFunc filter",
       [](S r) {
         EXPECT_EQ(r.Stages[0].SourceBlend, D3DBLEND_DESTCOLOR);
         EXPECT_EQ(r.Stages[0].DestBlend, D3DBLEND_ZERO);
       }},
      {"blendFunc blend",
       [](S r) {
         EXPECT_EQ(r.Stages[0].SourceBlend, D3DBLEND_SRCALPHA);
         EXPECT_EQ(r.Stages[0].DestBlend, D3DBLEND_INVSRCALPHA);
         EXPECT_EQ(r.Flags, 0x20000u);
         // Unlike the additive blend, this one keeps depth writing at its default of 1, and it
         // sets a different flag.
         EXPECT_EQ(r.Stages[0].DepthWrite, 1);
       }},
      {"blendFunc gl_one_minus_src_color GL_WHATEVER",
       [](S r) {
         // Blend words match in lower case as well.
         EXPECT_EQ(r.Stages[0].SourceBlend, D3DBLEND_INVSRCCOLOR);
         // The default here is zero, so one shows that an unknown destination word sets the factor
         // rather than leaving it alone.
         EXPECT_EQ(r.Stages[0].DestBlend, D3DBLEND_ONE);
       }},
      {"blendFunc", [](S r) { EXPECT_EQ(r.Stages[0].SourceBlend, D3DBLEND_ONE); }},
      {"alphaFunc GE128", [](S r) { EXPECT_EQ(r.Stages[0].AlphaTest, KXBSP_ALPHA_GE128); }},
      {"alphaFunc gt0", [](S r) { EXPECT_EQ(r.Stages[0].AlphaTest, KXBSP_ALPHA_GT0); }},
      {"alphaFunc LT128", [](S r) { EXPECT_EQ(r.Stages[0].AlphaTest, KXBSP_ALPHA_NONE); }},
      {"rgbGen vertex", [](S r) { EXPECT_EQ(r.Stages[0].ColorSource, KXBSP_RGB_VERTEX); }},
      {"rgbGen vertex\nrgbGen identity", [](S r) { EXPECT_EQ(r.Stages[0].ColorSource, KXBSP_RGB_IDENTITY); }},
      {"rgbGen lightingDiffuse", [](S r) { EXPECT_EQ(r.Stages[0].ColorSource, KXBSP_RGB_LIGHTING); }},
      {"rgbGen wave sin 0.5 0.25 0.125 2",
       [](S r) {
         // The four numbers after the shape are base, amplitude, phase and frequency, in that
         // order. Each has its own value here, so a swapped pair would fail.
         EXPECT_EQ(r.Stages[0].ColorSource, KXBSP_RGB_SINE);
         EXPECT_FLOAT_EQ(r.Stages[0].WaveBase, 0.5f);
         EXPECT_FLOAT_EQ(r.Stages[0].WaveAmplitude, 0.25f);
         EXPECT_FLOAT_EQ(r.Stages[0].WavePhase, 0.125f);
         EXPECT_FLOAT_EQ(r.Stages[0].WaveFrequency, 2.0f);
       }},
      {"rgbGen wave sawtooth 0 1 0 1", [](S r) { EXPECT_EQ(r.Stages[0].ColorSource, KXBSP_RGB_SAWTOOTH); }},
      {"rgbGen wave inverseSawtooth 0 1 0 1",
       [](S r) { EXPECT_EQ(r.Stages[0].ColorSource, KXBSP_RGB_INVERSE_SAWTOOTH); }},
      {"rgbGen wave square 0 1 0 1", [](S r) { EXPECT_EQ(r.Stages[0].ColorSource, KXBSP_RGB_SQUARE); }},
      {"rgbGen wave triangle 0 1 0 1", [](S r) { EXPECT_EQ(r.Stages[0].ColorSource, KXBSP_RGB_TRIANGLE); }},
      {"rgbGen vertex\nrgbGen wave noise 1 2 3 4",
       [](S r) {
         // An unknown shape keeps the colour source set by the line before, yet its numbers are
         // still stored: the frequency is the fourth one, 4.
         EXPECT_EQ(r.Stages[0].ColorSource, KXBSP_RGB_VERTEX);
         EXPECT_FLOAT_EQ(r.Stages[0].WaveFrequency, 4.0f);
       }},
      {"rgbGen wave sin 0.5",
       [](S r) {
         EXPECT_EQ(r.Stages[0].ColorSource, KXBSP_RGB_SINE);
         // Numbers missing at the end of the line read as zero, and the wave is still taken.
         EXPECT_FLOAT_EQ(r.Stages[0].WaveAmplitude, 0.0f);
       }},
      {"map textures/a/b.tga",
       [](S r) {
         // The extension is cut off. The cut is at the first dot, as the clampMap case shows by
         // turning "x.y.z" into "x". Names are held to 127 characters, so 200 letters lose their
         // last 73.
         EXPECT_STREQ(r.Stages[0].FrameNames[0], "textures/a/b");
         EXPECT_EQ(r.Stages[0].NumFrames, 1);
         EXPECT_EQ(r.NumStages, 1);
       }},
      {"map $lightmap",
       [](S r) {
         // A counted stage with no frames is how a record says "lightmap", so NumFrames 0 and
         // NumStages 1 have to be checked together.
         EXPECT_EQ(r.Stages[0].NumFrames, 0);
         EXPECT_EQ(r.NumStages, 1);
       }},
      {"clampMap x.y.z", [](S r) { EXPECT_STREQ(r.Stages[0].FrameNames[0], "x"); }},
      {"map", [](S r) { EXPECT_EQ(r.NumStages, 0); }},
      {"map " + std::string(200, 'n'), [](S r) { EXPECT_EQ(std::string(r.Stages[0].FrameNames[0]), std::string(127, 'n')); }},
      {"animMap 2 a.tga b.jpg c",
       [](S r) {
         // The first number is the frequency and the other words are frames, each losing its
         // extension just as a map name does.
         EXPECT_EQ(r.Stages[0].Frequency, 2);
         EXPECT_EQ(r.Stages[0].NumFrames, 3);
         EXPECT_STREQ(r.Stages[0].FrameNames[0], "a");
         EXPECT_STREQ(r.Stages[0].FrameNames[1], "b");
         EXPECT_STREQ(r.Stages[0].FrameNames[2], "c");
         EXPECT_EQ(r.NumStages, 1);
       }},
      {"animmap 2.9 a b c d e f g h i j k l",
       [](S r) {
         // The frequency is a whole number, so 2.9 is cut to 2. Twelve names are given and ten
         // kept, which makes "j" the last. A frequency too large for the field, such as 1e30, is
         // held at INT32_MAX.
         EXPECT_EQ(r.Stages[0].Frequency, 2);
         EXPECT_EQ(r.Stages[0].NumFrames, 10);
         EXPECT_STREQ(r.Stages[0].FrameNames[9], "j");
       }},
      {"animmap 1e30 a", [](S r) { EXPECT_EQ(r.Stages[0].Frequency, INT32_MAX); }},
      // No frame names: no frames, and the stage counts (it shows the lightmap).
      {"map a.tga\nanimmap 2",
       [](S r) {
         EXPECT_EQ(r.Stages[0].Frequency, 2);
         // The frame set by the map line is dropped as well, so the later line wins even when it
         // names nothing.
         EXPECT_EQ(r.Stages[0].NumFrames, 0);
         EXPECT_EQ(r.NumStages, 1);
       }},
      {"animmap", [](S r) { EXPECT_EQ(r.NumStages, 0); }},
      {"tcMod scale 2 3",
       [](S r) {
         // Scale is matched in lower case only and needs both numbers: the two cases after this
         // one set no flag.
         EXPECT_EQ(r.Stages[0].TcModFlags, uint32_t(KXBSP_TCMOD_SCALE));
         EXPECT_FLOAT_EQ(r.Stages[0].ScaleS, 2.0f);
         EXPECT_FLOAT_EQ(r.Stages[0].ScaleT, 3.0f);
       }},
      {"tcMod Scale 2 3", [](S r) { EXPECT_EQ(r.Stages[0].TcModFlags, 0u); }},
      {"tcMod scale 2", [](S r) { EXPECT_EQ(r.Stages[0].TcModFlags, 0u); }},
      {"tcMod SCROLL 1.5e1 -.5x",
       [](S r) {
         // Scroll is matched in capitals too. Numbers take an exponent or a bare leading dot and
         // end at the first character that doesn't fit, so "1.5e1" is 15 and "-.5x" is -0.5.
         EXPECT_EQ(r.Stages[0].TcModFlags, uint32_t(KXBSP_TCMOD_SCROLL));
         EXPECT_FLOAT_EQ(r.Stages[0].ScrollS, 15.0f);
         EXPECT_FLOAT_EQ(r.Stages[0].ScrollT, -0.5f);
       }},
      {"tcMod scroll abc 0x10",
       [](S r) {
         // A word that isn't a number reads as zero. Hexadecimal isn't understood either: "0x10"
         // gives the 0 before the x, not 16.
         EXPECT_FLOAT_EQ(r.Stages[0].ScrollS, 0.0f);
         EXPECT_FLOAT_EQ(r.Stages[0].ScrollT, 0.0f);
       }},
      {"tcMod scroll inf nan",
       [](S r) {
         // The words inf and nan also read as zero, so no infinite or undefined value gets into a
         // texture matrix this way.
         EXPECT_FLOAT_EQ(r.Stages[0].ScrollS, 0.0f);
         EXPECT_FLOAT_EQ(r.Stages[0].ScrollT, 0.0f);
       }},
      {"tcMod rotate 30",
       [](S r) {
         EXPECT_EQ(r.Stages[0].TcModFlags, uint32_t(KXBSP_TCMOD_ROTATE));
         EXPECT_FLOAT_EQ(r.Stages[0].RotateSpeed, 30.0f);
       }},
      {"tcMod turb 0 0.25 0.5 1\ntcMod scroll 1 0",
       [](S r) {
         // The flags of several tcMod lines add up, and each line fills its own fields. A turb
         // line with fewer than four numbers sets no flag, as the next case shows.
         EXPECT_EQ(r.Stages[0].TcModFlags, uint32_t(KXBSP_TCMOD_TURB | KXBSP_TCMOD_SCROLL));
         EXPECT_FLOAT_EQ(r.Stages[0].TurbAmplitude, 0.25f);
         EXPECT_FLOAT_EQ(r.Stages[0].TurbPhase, 0.5f);
         EXPECT_FLOAT_EQ(r.Stages[0].TurbFrequency, 1.0f);
       }},
      {"tcMod turb 1 2", [](S r) { EXPECT_EQ(r.Stages[0].TcModFlags, 0u); }},
      {"tcMod", [](S r) { EXPECT_EQ(r.Stages[0].TcModFlags, 0u); }},
      {"surfaceparm sky", [](S r) { EXPECT_EQ(r.Flags, 0u); }},
      {"frobnicate 1 2\n\tmap\tx", [](S r) { EXPECT_STREQ(r.Stages[0].FrameNames[0], "x"); }},
  };
  // The last two cases cover words out of place: surfaceparm inside a stage sets no flag, since it
  // belongs to the definition's body, and an unknown keyword is passed over without harming the
  // map line after it, whose words are parted by tabs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    c.check(ParseStage(c.body));
  }
}

TEST_F(BspShaderScript, AStageThatSaysNothingKeepsTheDefaults) {
  const KXBSP_ShaderRecord r = ParseStage("");
  // Checks every stage of the record, not just the one the script opened, because unopened stages
  // must hold usable defaults too.
  for (const KXBSP_Stage& s : r.Stages) {
    EXPECT_EQ(s.SourceBlend, D3DBLEND_ONE);
    EXPECT_EQ(s.DestBlend, D3DBLEND_ZERO);
    EXPECT_EQ(s.DepthWrite, 1);
    EXPECT_EQ(s.DepthFunc, D3DCMP_LESSEQUAL);
  }
  // Opening a stage isn't enough to count it; here no line gives it a picture or lightmap.
  EXPECT_EQ(r.NumStages, 0);
}

TEST_F(BspShaderScript, OnlyTheNamedDefinitionIsParsed) {
  // Surrounds "s" with near misses: another definition before it, the same letter in capitals
  // after it, a map line directly in the body and another one brace too deep. Only lines at the
  // right depth of "s" itself may reach the record.
  const std::string script =
      "other\n{\n\tsurfaceparm sky\n\t{\n\t\tmap o\n\t}\n}\n"
      "s\n{\n\tsurfaceparm sky\n\tmap body_line_ignored\n"
      "\t{\n\t\tmap first\n\t}\n"
      "\t{\n\t\tmap $lightmap\n\t\t{\n\t\t\tmap too_deep\n\t\t}\n\t}\n"
      "\t{\n\t\tanimmap 1 a b\n\t}\n}\n"
      "S\n{\n\t{\n\t\tmap other_case\n\t}\n}\n";
  const KXBSP_ShaderRecord r = Parse(script, "s");
  // This comes from the surfaceparm line at body depth, the place where it does count.
  EXPECT_EQ(r.Flags, uint32_t(KXBSP_SHADER_SKY));
  EXPECT_EQ(r.NumStages, 3);
  EXPECT_STREQ(r.Stages[0].FrameNames[0], "first");
  // Would be 1 if the map line inside the extra braces were read as part of this stage.
  EXPECT_EQ(r.Stages[1].NumFrames, 0);
  EXPECT_EQ(r.Stages[2].NumFrames, 2);
}

TEST_F(BspShaderScript, StagesPastTheEighthAreLeftOut) {
  std::string script = "s\n{\n";
  // Ten stages, numbered from 0, each additive so that the flags show how many were read.
  for (int i = 0; i < 10; ++i) script += "{\nmap stage" + std::to_string(i) + "\nblendFunc add\n}\n";
  script += "}\n";
  const KXBSP_ShaderRecord r = Parse(script, "s");
  EXPECT_EQ(r.NumStages, 8);
  EXPECT_STREQ(r.Stages[7].FrameNames[0], "stage7");
  // The additive value is added once per stage rather than or'ed, so eight stages give eight times
  // the value. The ninth and tenth add nothing.
  EXPECT_EQ(r.Flags, 8u * KXBSP_SHADER_ADDITIVE);
}

// Scripts whose line walk has odd turns, each with what it gives by hand.
struct OddScript {
  const char* what;
  std::string text;
  // Gets the name as well as the record, because the test runs each script with every name in
  // kOddNames and the expectation usually holds for one of them.
  std::function<void(const char* name, const KXBSP_ShaderRecord&)> check;
};

std::vector<OddScript> OddScripts() {
  std::string tenStages = "s\n{\n";
  for (int i = 0; i < 10; ++i) tenStages += "{\nmap stage" + std::to_string(i) + "\nblendFunc add\n}\n";
  tenStages += "}\n";
  using R = const KXBSP_ShaderRecord&;
  // Wraps a check so that it runs just for the wanted name and does nothing for the others. Both
  // captures are copies, since the wrapper outlives this function; want points to a string
  // literal, which lives as long as the program.
  auto named = [](const char* want, auto check) {
    return [want, check](const char* name, R r) {
      if (std::string(name) == want) check(r);
    };
  };
  // The texts rest on the brace depth. In "braces at odd depths" the first two braces close
  // nothing, "map deep" is at depth three and is skipped, and "map two" is back at depth two, so
  // it names stage 0. In "brace lines with words" the words after a brace are ignored.
  return {
      // The second definition is walked into the same record: its stages
      // start again at the first.
      {"a name defined twice",
       "s\n{\n{\nmap a\n}\n{\nmap b\n}\n}\nt\n{\n}\ns\n{\nsurfaceparm sky\n{\nmap c\nblendFunc add\n}\n}\n",
       named("s",
             [](R r) {
               // The first definition gives stages a and b. The second overwrites stage 0 with c
               // and leaves stage 1, so the count stays at 2: it neither drops to 1 nor grows to
               // 3.
               EXPECT_EQ(r.NumStages, 2);
               EXPECT_STREQ(r.Stages[0].FrameNames[0], "c");
               EXPECT_STREQ(r.Stages[1].FrameNames[0], "b");
               EXPECT_EQ(r.Flags, uint32_t(KXBSP_SHADER_SKY | KXBSP_SHADER_ADDITIVE));
             })},
      {"stages past the eighth", tenStages, named("s", [](R r) { EXPECT_EQ(r.NumStages, 8); })},
      // Never closed: the name's lines inside it are lines of the body.
      {"a definition never closed", "s\n{\n{\nmap a\n}\nt\n{\nmap inner\n}\ns\n{\n{\nmap b\n",
       named("s",
             [](R r) {
               // Stage 0 is a. The braces after the line "t" open stage 1 with inner. After the
               // second "s" two more braces reach depth three, so "map b" is too deep and no third
               // stage counts.
               EXPECT_EQ(r.NumStages, 2);
               EXPECT_STREQ(r.Stages[1].FrameNames[0], "inner");
             })},
      {"braces at odd depths", "}\n}\ns\n{\n{\n{\nmap deep\n}\nmap two\n}\n}\n}\n{\nmap nameless\n}\n{\n{\nmap x\n}\n}\n",
       named("s", [](R r) { EXPECT_STREQ(r.Stages[0].FrameNames[0], "two"); })},
      // A brace closing nothing keeps the line before it.
      {"a stray brace between name and body", "s\n}\n{\n{\nmap kept\n}\n}\n",
       named("s", [](R r) { EXPECT_STREQ(r.Stages[0].FrameNames[0], "kept"); })},
      {"the last line that is not a brace", "s\nt\n{\n{\nmap under_t\n}\n}\na\n{\ns\n}\n{\n{\nmap nameless\n}\n}\n",
       named("s", [](R r) { EXPECT_EQ(r.NumStages, 0); })},
      {"names and keywords in other cases", "S\n{\n{\nMAP upper\n}\n}\ns\n{\n{\nBlendFunc ADD\nmap lower\n}\n}\n",
       named("S", [](R r) { EXPECT_STREQ(r.Stages[0].FrameNames[0], "upper"); })},
      {"brace lines with words", "s\n{ map not_a_stage\n{\tmap also_not\nmap yes\n}\n}\n",
       named("s", [](R r) { EXPECT_STREQ(r.Stages[0].FrameNames[0], "yes"); })},
      {"a name with a trailing tab", "s\t\n{\n{\nmap tab\n}\n}\n",
       named("s", [](R r) { EXPECT_EQ(r.NumStages, 0); })},
  };
}

// Covers names in the scripts, the empty name, a name whose trailing tab is part of it, and
// "none", which no script defines and so must give the default record both ways.
constexpr const char* kOddNames[] = {"s", "t", "S", "a", "", "s\t", "none"};

// Compares the two ways of parsing for every script and name. Equality alone would also hold if
// both went wrong alike, so c.check tests the whole walk against results worked out by hand.
TEST_F(BspShaderScript, ADefinitionsOwnLinesGiveTheRecordOfTheWholeWalk) {
  for (const OddScript& c : OddScripts())
    for (const char* name : kOddNames) {
      SCOPED_TRACE(std::string(c.what) + ", name \"" + name + "\"");
      const KXBSP_ShaderRecord whole = Parse(c.text, name);
      EXPECT_TRUE(SameRecord(ParseDefinitions(c.text, name), whole));
      c.check(name, whole);
    }
}

TEST_F(BspShaderScript, KeptScriptsGiveTheRecordsOfEachFileReadAnew) {
  std::string odd;
  // Three closing braces are enough because the unclosed script ends at depth three. After the
  // scripts that are already closed they close nothing, which is harmless to the next name.
  for (const OddScript& c : OddScripts()) odd += c.text + "}\n}\n}\n";  // back to depth 0 for the next
  WriteScript("a.shader", odd);
  WriteScript("b.shader", "s\n{\n{\nmap from_b\n}\n}\nonly_b\n{\n{\nmap b\n}\n}\n");
  WriteScript("gone.shader", "lost\n{\n}\nlost_too\n{\n}\n");
  KXBSP_ScanShaderScripts();
  // Makes sure that the odd scripts really registered entries, so the comparison below isn't run
  // on a nearly empty table.
  ASSERT_GT(KXBSP_Globals.NumShaders, 10);
  // Removed after the scan, so its two entries stay in the table but their file can't be opened.
  std::filesystem::remove("scripts/gone.shader");

  const auto anew = ParseEveryShader();
  // Scripts are kept as long as this object lives. The optional lets the test end that at a chosen
  // point: the run before it reads without kept scripts, the run after it with them.
  std::optional<KXBSP_KeptScripts> kept(std::in_place);
  const auto once = ParseEveryShader();
  kept.reset();
  ASSERT_EQ(once.size(), anew.size());
  for (size_t i = 0; i < anew.size(); ++i) {
    SCOPED_TRACE(KXBSP_Globals.Shaders[i].Name);
    // Both must be missing or both present; this has to be settled before either pointer is
    // followed below.
    ASSERT_EQ(once[i] == nullptr, anew[i] == nullptr);
    if (anew[i]) EXPECT_TRUE(SameRecord(*once[i], *anew[i]));
  }
  // Each file's own definition; the file that could not be read gives none.
  const int32_t fromB = KXBSP_Globals.NumShaders - 4;
  // The last four entries are s and only_b from b.shader, then lost and lost_too from gone.shader.
  // Four from the end is therefore the s of b.shader, although a.shader defines that name too.
  ASSERT_STREQ(KXBSP_Globals.Shaders[fromB].Name, "s");
  EXPECT_STREQ(once[size_t(fromB)]->Stages[0].FrameNames[0], "from_b");
  EXPECT_EQ(once.back(), nullptr);
}

TEST_F(BspShaderScript, KeptScriptsAreReadOnceWhileKept) {
  WriteScript("a.shader", "x\n{\n{\nmap one\n}\n}\ny\n{\n{\nmap two\n}\n}\n");
  KXBSP_ScanShaderScripts();
  ASSERT_EQ(KXBSP_Globals.NumShaders, 2);
  // Parses one entry from inside the scripts folder and returns its first frame name as a copy. It
  // follows Record without a check, so it is only for entries whose script can be read.
  auto parse = [](int32_t i) {
    std::filesystem::current_path("scripts");
    KXBSP_ParseShader(i);
    std::filesystem::current_path("..");
    return std::string(KXBSP_Globals.Shaders[i].Record->Stages[0].FrameNames[0]);
  };
  {
    KXBSP_KeptScripts kept;
    // This first parse reads a.shader, and the text is kept from here on.
    EXPECT_EQ(parse(0), "one");
    // Changes both definitions on disk. An answer of "two" below can then only come from the kept
    // text.
    WriteScript("a.shader", "x\n{\n}\ny\n{\n{\nmap changed\n}\n}\n");
    EXPECT_EQ(parse(1), "two");
    // One made while another lives leaves the first one's scripts kept.
    { KXBSP_KeptScripts inner; }
    EXPECT_EQ(parse(1), "two");
  }
  // The next one reads the script as it is then.
  KXBSP_KeptScripts next;
  // Entry 1 was parsed before, so this also shows that KXBSP_ParseShader parses an entry again
  // instead of returning its old record.
  EXPECT_EQ(parse(1), "changed");
}

TEST_F(BspShaderScript, ScanRegistersEveryDefinitionInListingOrder) {
  // Written before a.shader, yet its names are expected after those of a.shader: the table follows
  // the listing, not the order of writing.
  WriteScript("b.shader", "dup\n{\n{\nmap from_b\n}\n}\nonly_b\n{\n}\n");
  WriteScript("a.shader",
              "// first in the listing\n"
              "dup\n{\n{\nmap from_a\n}\n}\n"
              "nested\n{\n{\n{\n}\n}\n}\n"
              "}\n"  // closes nothing
              "after_stray\n{\n}\n" +
                  std::string(300, 'x') + "\n{\n}\n");
  // Holds a valid definition, so just the file's extension keeps it out of the table.
  WriteScript("c.txt", "ignored\n{\n}\n");
  const auto before = std::filesystem::current_path();
  KXBSP_ScanShaderScripts();
  // The scan must leave the current folder as it found it.
  EXPECT_EQ(std::filesystem::current_path(), before);
  // Duplicates each get an entry. Inner braces don't start new names, the stray brace doesn't hide
  // after_stray, and the name of 300 characters is left out.
  EXPECT_EQ(Names(), (std::vector<std::string>{"dup", "nested", "after_stray", "dup", "only_b"}));
  EXPECT_STREQ(KXBSP_Globals.Shaders[0].ScriptFile, "a.shader");
  // Lookup gives the lowest index for a name defined twice and minds upper and lower case.
  EXPECT_EQ(KXBSP_FirstShaderNamed("dup"), 0);
  EXPECT_EQ(KXBSP_FirstShaderNamed("Dup"), -1);
  // Scanning only registers names and files; records are made later by KXBSP_ParseShader.
  for (int32_t i = 0; i < KXBSP_Globals.NumShaders; ++i) EXPECT_EQ(KXBSP_Globals.Shaders[i].Record, nullptr);

  // The first definition is the one parsed, from its own file.
  std::filesystem::current_path("scripts");
  KXBSP_ParseShader(0);
  std::filesystem::current_path(before);
  ASSERT_NE(KXBSP_Globals.Shaders[0].Record, nullptr);
  EXPECT_EQ(KXBSP_Globals.Shaders[0].Loaded, 1);
  EXPECT_STREQ(KXBSP_Globals.Shaders[0].Record->Stages[0].FrameNames[0], "from_a");
}

TEST_F(BspShaderScript, AScriptThatCannotBeOpenedGivesNoRecord) {
  WriteScript("a.shader", "s\n{\n}\n");
  KXBSP_ScanShaderScripts();
  ASSERT_EQ(KXBSP_Globals.NumShaders, 1);
  // The scan stored just the file name, so opening it from the parent folder fails.
  KXBSP_ParseShader(0);  // the scripts folder is not the current one
  EXPECT_EQ(KXBSP_Globals.Shaders[0].Record, nullptr);
  // Stays 0, so the entry isn't taken for a parsed one.
  EXPECT_EQ(KXBSP_Globals.Shaders[0].Loaded, 0);
  // Found by name but never parsed: no shader to draw with.
  EXPECT_EQ(KXBSP_FindShader("s"), KXBSP_SHADER_NOT_FOUND);
}

TEST_F(BspShaderScript, WithoutAScriptsFolderNothingChanges) {
  const auto before = std::filesystem::current_path();
  std::filesystem::create_directories("inner");
  // A new, empty folder, so that there is surely no scripts folder beneath the current one.
  std::filesystem::current_path("inner");
  KXBSP_ScanShaderScripts();
  EXPECT_EQ(std::filesystem::current_path(), before / "inner");
  EXPECT_EQ(KXBSP_Globals.NumShaders, 0);
}

TEST_F(BspShaderScript, TheScanStopsWhenTheTableIsFull) {
  KXBSP_InitEngine(16, 0);
  // Leaves exactly two places free for the three definitions in the script.
  for (int32_t i = 0; i < KXBSP_MAX_SHADERS - 2; ++i)
    ASSERT_TRUE(KXBSP_SetShaderEntry(i, "s" + std::to_string(i), "x", nullptr));
  WriteScript("a.shader", "a\n{\n}\nb\n{\n}\nc\n{\n}\n");
  KXBSP_ScanShaderScripts();
  EXPECT_EQ(KXBSP_Globals.NumShaders, KXBSP_MAX_SHADERS);
  // The places go to a and b in file order; c is the one that no longer fits.
  EXPECT_STREQ(KXBSP_Globals.Shaders[KXBSP_MAX_SHADERS - 1].Name, "b");
  // Exactly one message, although the table was full when the scan reached c.
  ASSERT_EQ(kxtest::Fatals().size(), 1u);
  EXPECT_EQ(kxtest::Fatals()[0].message, "Maximum number of shaders reached!");
}

}  // namespace
