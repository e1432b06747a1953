/*
 * Turns a line-based text script into level archives and packages on disk. MakeFromScript reads
 * the top-level lines and hands each "level" or "package" block to Script, which gathers chunks
 * and members in memory until the block's "end" and only then writes the output file. The readers
 * share one stream and one line count through Script::Next, so an error names the line last read.
 * Shader definitions also live in Script and carry over from one package to the next. Several
 * pictures and the sounds go through the engine's file writers, so g_work must be set before a
 * block is read.
 */
#include "levelmake/LevelScript.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_PixelShader.h"
#include "KX_Surface.h"
#include "KX_VertexShader.h"
#include "chrdata/ChrDemoFigures.h"
#include "chrdata/ChrFixtures.h"
#include "datawriters/Canvas.h"
#include "datawriters/TgaFile.h"
#include "datawriters/WavFile.h"
#include "levelmake/EnvironmentPieces.h"
#include "levelmake/LevelChunks.h"
#include "levelmake/VegetationMap.h"
#include "levelmake/Package.h"
#include "levelmake/SquareModel.h"
#include "levelmake/TileMap.h"
#include "levelmake/WorkFile.h"

namespace levelmake {
namespace {

namespace fs = std::filesystem;

// The work file the engine's writers write and that is read back at once,
// beside the script's output.
constexpr char kWorkFile[] = "levelmake.work";
// Set by MakeFromScript before it reads a block. As it is shared by the whole process, only one
// script may run at a time.
fs::path g_work;
const char* Work() {
  // The static string keeps the characters alive after the return. The pointer holds until the
  // next call of Work, which rewrites the string.
  static std::string name;
  name = g_work.string();
  return name.c_str();
}

// A line's value that is no number of its kind: MakeFromScript ends the
// script with it as the line's error.
struct BadValue : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The number text spells through parse (std::stoul and its kin), or
// BadValue naming the text.
template <class Parse>
auto Number(const std::string& text, const char* kind, Parse parse) {
  // The standard parsers throw invalid_argument for text that starts with no number and
  // out_of_range for one too large. Both are logic_errors, so either ends up as the same BadValue,
  // and empty text does too.
  try {
    return parse(text);
  } catch (const std::logic_error&) {
    throw BadValue("\"" + text + "\" is not " + kind);
  }
}

// Reads colours written as RRGGBB: "FF8000" gives 0xFF8000, red in bits 16 to 23, green in 8 to
// 15, blue in 0 to 7. A missing colour arrives as empty text and throws, so callers with a default
// test for that first.
uint32_t Hex(const std::string& text) {
  return uint32_t(Number(text, "a hexadecimal number", [](const std::string& t) { return std::stoul(t, nullptr, 16); }));
}
int Integer(const std::string& text) {
  return Number(text, "a whole number", [](const std::string& t) { return std::stoi(t); });
}
float Float(const std::string& text) {
  return Number(text, "a number", [](const std::string& t) { return std::stof(t); });
}

// An 8-bit picture of one value, through the engine's PCX writer.
Bytes FlatPCX(int w, int h, int value) {
  KX_Surface* s = KX_AllocateSurface(w, h, 41);
  if (!s) return {};
  int32_t pitch = 0;
  auto* bits = static_cast<uint8_t*>(KX_LockSurface(s, &pitch));
  // Rows are pitch bytes apart, which may be more than w, so each row is filled on its own.
  if (bits)
    for (int r = 0; r < h; ++r) std::memset(bits + r * pitch, value, size_t(w));
  KX_UnlockSurface(s);
  uint8_t palette[768];
  // Entry i is the grey (i, i, i), so a pixel's value is also its brightness.
  for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = uint8_t(i);
  // The writer returns 0 on success. A failed lock leaves bits null, which skips the save and
  // makes the result empty, while the surface is still freed below.
  const bool ok = bits && KX_SavePCX(Work(), s, palette) == 0;
  KX_FreeSurface(s);
  return ok ? TakeWorkFile(Work()) : Bytes{};
}

// An 8-bit grey picture of values from low to high in a fixed speckle (a
// hash of the position, the same every run): a detail texture.
Bytes SpeckledPCX(int w, int h, int low, int high) {
  return PicturePCX(w, h, {}, [low, high](int x, int y) {
    // Unsigned arithmetic wraps by definition, which the hash relies on to give the same speckle
    // on each run.
    uint32_t k = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    k ^= k >> 13, k *= 0x5bd1e995u, k ^= k >> 15;
    // Both ends are included: low 100 and high 131 give 32 values, 100 to 131. The max keeps the
    // divisor at 1 or more, so a high below low gives a flat picture of low instead of a division
    // by zero.
    return low + int(k % uint32_t(std::max(high - low + 1, 1)));
  });
}

// side x side pixels of tile x tile squares in the colours, row by row,
// the colours repeated; through the engine's JPEG writer at quality 100.
Bytes TiledJPG(int side, int tile, const std::vector<uint32_t>& colours) {
  // Without this test a zero tile or an empty colour list would divide by zero below.
  if (side < 1 || tile < 1 || colours.empty()) return {};
  std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 4);
  // Rounded up so that a cut-off square at the right edge still counts. With side 256 and tile 100
  // there are 3 squares in a row; pixel (250, 150) lies in row 1, column 2, which is square 1 * 3
  // + 2 = 5, and with four colours it takes colour 5 % 4 = 1.
  const int perRow = (side + tile - 1) / tile;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const uint32_t c = colours[size_t((y / tile) * perRow + x / tile) % colours.size()];
      uint8_t* p = &pixels[(size_t(y) * size_t(side) + size_t(x)) * 4];
      // The writer is given four bytes a pixel in the order red, green, blue, then a constant 255.
      p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = 255;
    }
  KX_SaveJPG(Work(), 100, pixels.data(), side, side);
  return TakeWorkFile(Work());
}

Bytes ToneWav(double seconds, int hertz) {
  const int rate = 22050;
  // The sample count is cut to a whole number: half a second at 22050 gives 11025 samples.
  std::vector<int16_t> samples(size_t(seconds * rate));
  // The peak of 8000 stays well inside the 16-bit range, so the cast cannot overflow.
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int16_t(8000 * std::sin(6.283185307 * hertz * double(i) / rate));
  if (!kxdata::WriteWav(Work(), samples, rate)) return {};
  return TakeWorkFile(Work());
}

// The grey height of a heightfield W x H at pixel (x, y): flat at height,
// with a round dip of the depth given and radius cells wide around the
// middle, deepest at the middle.
int HeightAt(int w, int h, int height, int dip, int radius, int x, int y) {
  // A missing dip is passed as 0 for both values. This return also keeps a zero radius from being
  // divided by.
  if (dip <= 0 || radius <= 0) return height;
  // The distance from the middle in units of the radius. The middle is (w - 1) / 2, so a field 65
  // wide has it exactly on pixel 32, and an even width has it between two pixels.
  const double r = std::hypot(x - (w - 1) / 2.0, y - (h - 1) / 2.0) / radius;
  if (r >= 1) return height;
  // A raised cosine, level at the middle and at the rim, so the dip has no crease. With height
  // 100, dip 40 and radius 10, the middle is 60, a point 5 cells out is 80, and from 10 cells on
  // it is 100.
  return height - int(std::lround(dip * 0.5 * (1 + std::cos(3.14159265358979 * r))));
}

// The model material of a level line: NAME METHOD RRGGBB [TEXTURE].
ModelMaterial MaterialOf(std::istringstream& w) {
  // Reading starts where the stream stands, so the caller must have taken the member name and the
  // sizes first. Words missing at the end of the line leave the colour at the material's default
  // and the texture empty.
  ModelMaterial m;
  std::string colour, texture;
  w >> m.Name >> m.Method >> colour >> texture;
  if (!colour.empty()) m.Rgb = Hex(colour);
  m.Texture = texture == "-" ? "" : texture;
  // The name alone decides this: a material called exactly "water" gets the second set, whichever
  // line it comes from.
  m.SecondSet = m.Name == "water";
  return m;
}

// The 8-bit PCX pictures of the picture lines: one colour (picture), a
// ripple bump map (ripple SIDE), soft white blobs on the colour (clouds), the
// colour fading out from the middle (glow), two colours in 8-texel squares
// (checker W H RRGGBB RRGGBB).
bool IsPicture(const std::string& key) {
  // Both block readers use this test to choose PictureLine. A key added here also needs a branch
  // there, or it is drawn as a picture of one colour.
  return key == "picture" || key == "ripple" || key == "clouds" || key == "glow" || key == "checker";
}

// The stream must stand just behind the key. The member name goes back through the reference, so
// that the caller can name it in an error, and an empty result means the picture could not be
// made.
Bytes PictureLine(const std::string& key, std::istringstream& w, std::string& member) {
  std::string colour;
  int wd = 0, h = 0;
  // A ripple line gives only a side, so the reads of height and colour fail on it. That does no
  // harm, because its branch uses neither.
  w >> member >> wd >> h >> colour;
  Bytes pcx;
  if (key == "ripple") {
    pcx = RipplePCX(wd);
  } else if (key == "clouds") {
    // Soft white blobs on the colour: a repeating pattern.
    const uint32_t base = Hex(colour);
    // The 16 entries run from the colour at 0 to white at 15, channel by channel. A channel of 64
    // becomes 64 + 191 * 5 / 15 = 127 in entry 5.
    std::vector<uint32_t> palette(16);
    for (int i = 0; i < 16; ++i) {
      uint32_t c = 0;
      for (int sh = 0; sh < 24; sh += 8) c |= uint32_t(int(base >> sh & 255) + (255 - int(base >> sh & 255)) * i / 15) << sh;
      palette[size_t(i)] = c;
    }
    pcx = PicturePCX(wd, h, palette, [wd, h](int x, int y) {
      // Two whole waves across and three down, so opposite edges meet when the picture repeats.
      // The product lies between -1 and 1, which the next line maps to palette entries 0 to 15.
      const double v = std::sin(6.2831853 * 2 * x / wd) * std::sin(6.2831853 * 3 * y / h);
      return int(std::lround(7.5 + 7.5 * v));
    });
  } else if (key == "glow") {
    // The colour at the middle fading to black at the edge: a flare.
    const uint32_t c = Hex(colour);
    // Here the ramp runs from black at 0 to the full colour at 15.
    std::vector<uint32_t> palette(16);
    for (int i = 0; i < 16; ++i) {
      uint32_t p = 0;
      for (int sh = 0; sh < 24; sh += 8) p |= uint32_t(int(c >> sh & 255) * i / 15) << sh;
      palette[size_t(i)] = p;
    }
    pcx = PicturePCX(wd, h, palette, [wd, h](int x, int y) {
      // The distance from the middle, scaled so that 1 is reached at the midpoint of an edge; the
      // corners lie beyond it and stay black. The half added to x and y measures from pixel
      // centres.
      const double r = std::hypot((x + 0.5) / wd - 0.5, (y + 0.5) / h - 0.5) * 2;
      // Squaring makes the light fall off quickly near the middle: at r = 0.5 the entry is 15 *
      // 0.25 = 3.75, rounded to 4.
      return r >= 1 ? 0 : int(std::lround(15 * (1 - r) * (1 - r)));
    });
  } else if (key == "checker") {
    std::string second;
    w >> second;
    // Without a second colour the other squares are black. The square at pixel (0, 0) has the
    // first colour, the ones beside and below it the second.
    const uint32_t a = Hex(colour), b = second.empty() ? 0 : Hex(second);
    pcx = PicturePCX(wd, h, {a, b}, [](int x, int y) { return (x / 8 + y / 8) % 2; });
  } else {
    pcx = FlatPicturePCX(wd, h, Hex(colour));
  }
  return pcx;
}

// The shaders a prop's material may name, written into its model with it:
// "asm" a vertex shader in the device's language, "cg" the same as a Cg
// program, both drawing the material's colour (constant kind 36) over the
// texture through the transform of kind 26; "pixel" a pixel shader that
// tints the texture by a literal colour (kind 1).
constexpr char kAsmVertexSource[] = "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, c4\nmov oT0, v3\n";
// The parameter names ModelViewProj and Tint must match the names given to the constants in
// ShaderRecords.
constexpr char kCgVertexSource[] =
    "void main(float4 position : POSITION, float2 texture0 : TEXCOORD0,\n"
    "          uniform float4x4 ModelViewProj, uniform float4 Tint,\n"
    "          out float4 oPosition : POSITION, out float4 oColor : COLOR0, out float2 oTex : TEXCOORD0)\n"
    "{\n"
    "  oPosition = mul(ModelViewProj, position);\n"
    "  oColor = float4(Tint.xyz, 1);\n"
    "  oTex = texture0;\n"
    "}\n";
constexpr char kPixelSource[] = "ps.1.1\ntex t0\nmul r0, t0, c0\n";

// The name a prop uses is not kept here but is the key in Script::shaders. rgb has a meaning only
// for kind "pixel".
struct ShaderDef {
  std::string kind;  // asm, cg or pixel
  uint32_t rgb = 0;  // the pixel shader's tint
};

// The copy includes the terminating zero, which the SourceLength fields count too.
char* CopyText(const char* text) {
  const size_t n = std::strlen(text) + 1;
  char* s = static_cast<char*>(std::malloc(n));
  std::memcpy(s, text, n);
  return s;
}

KX_ShaderConstant ShaderConstant(int32_t reg, int32_t kind, const char* name) {
  // Zeroing first gives the fields not set here, such as Value, a known content. snprintf cuts a
  // name that is too long and still terminates it.
  KX_ShaderConstant c{};
  c.Register = reg;
  c.Kind = kind;
  std::snprintf(c.Name, sizeof c.Name, "%s", name);
  return c;
}

// The shader records of the definitions, in the engine's lists for as long
// as it lives (the model writer finds them there by name); none of them is
// made on the device.
struct ShaderRecords {
  KX_VertexShader* vertex = nullptr;
  KX_PixelShader* pixel = nullptr;
  // A null definition skips its record, so a prop may have either shader, both or neither. The
  // name passed with a null definition is not used.
  ShaderRecords(const std::string& vertexName, const ShaderDef* v, const std::string& pixelName, const ShaderDef* p) {
    if (v) {
      vertex = KX_AllocateVertexShader();
      std::snprintf(vertex->Name, sizeof vertex->Name, "%s", vertexName.c_str());
      const bool cg = v->kind == "cg";
      vertex->Source = CopyText(cg ? kCgVertexSource : kAsmVertexSource);
      vertex->SourceLength = int32_t(std::strlen(vertex->Source) + 1);
      vertex->Kind = 1;  // the built-in vertex with one coordinate set
      vertex->IsCg = cg ? 1 : 0;
      vertex->NumConstants = 2;
      vertex->Constants = static_cast<KX_ShaderConstant*>(std::malloc(2 * sizeof(KX_ShaderConstant)));
      // The matrix takes four registers, c0 to c3, which is why the tint sits in c4. These numbers
      // have to agree with the registers in kAsmVertexSource.
      vertex->Constants[0] = ShaderConstant(0, 26, "ModelViewProj");
      vertex->Constants[1] = ShaderConstant(4, 36, "Tint");
    }
    if (p) {
      pixel = KX_AllocatePixelShader();
      std::snprintf(pixel->Name, sizeof pixel->Name, "%s", pixelName.c_str());
      pixel->Source = CopyText(kPixelSource);
      pixel->SourceLength = int32_t(std::strlen(pixel->Source) + 1);
      pixel->NumConstants = 1;
      pixel->Constants = static_cast<KX_ShaderConstant*>(std::malloc(sizeof(KX_ShaderConstant)));
      pixel->Constants[0] = ShaderConstant(0, 1, "tint");
      // The shift is 16, 8 and 0 for red, green and blue. FF8000 becomes 1.0, about 0.502 and 0.
      for (int i = 0; i < 3; ++i) pixel->Constants[0].Value[i] = float(p->rgb >> (16 - 8 * i) & 255) / 255.0f;
      pixel->Constants[0].Value[3] = 1.0f;
    }
  }
  // The constant arrays came from malloc here, so they are released here. The pointer and the
  // count are cleared before the record goes back to the engine, so that its free function does
  // not meet an array that is already gone.
  ~ShaderRecords() {
    if (vertex) {
      std::free(vertex->Constants);
      vertex->Constants = nullptr;
      vertex->NumConstants = 0;
      KX_FreeVertexShader(vertex);
    }
    if (pixel) {
      std::free(pixel->Constants);
      pixel->Constants = nullptr;
      pixel->NumConstants = 0;
      KX_FreePixelShader(pixel);
    }
  }
  // A copy would hold the same two records, and both destructors would release them.
  ShaderRecords(const ShaderRecords&) = delete;
  ShaderRecords& operator=(const ShaderRecords&) = delete;
};

// The state of one run over a script. MakeFromScript and LongestPathBelow fill the fields by
// position, so in, line, error and folder must keep this order.
struct Script {
  std::istringstream in;
  int line = 0;
  std::string* error;
  fs::path folder;
  // Filled by vshader and pshader lines and looked up by prop lines, so a shader must be defined
  // above the prop that names it. A later definition under the same name replaces the earlier one.
  std::map<std::string, ShaderDef> shaders;

  // Returns false so that a reader can report and leave in one statement. The error pointer may be
  // null.
  bool Fail(const std::string& what) {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  bool Next(std::string& text) {
    while (std::getline(in, text)) {
      // Counted before blank and comment lines are skipped, so the number in an error matches the
      // line in the script.
      ++line;
      // getline leaves the carriage return of a CR LF line ending, which would otherwise stick to
      // the last word.
      if (!text.empty() && text.back() == '\r') text.pop_back();
      const size_t start = text.find_first_not_of(" \t");
      // A "#" opens a comment only as the first character after the indentation; further on it is
      // part of the line's text.
      if (start == std::string::npos || text[start] == '#') continue;
      text = text.substr(start);
      return true;
    }
    return false;
  }

  bool Write(const std::string& name, const Bytes& bytes) {
    // The functions that build bytes return an empty result when they fail, so this is where such
    // a failure becomes an error.
    if (bytes.empty()) return Fail("cannot make " + name);
    std::error_code ec;
    // The error code is not looked at: if the folder cannot be made, the write below fails and
    // reports it.
    fs::create_directories((folder / name).parent_path(), ec);
    if (!kxdata::WriteBytes(folder / name, bytes)) return Fail("cannot write " + name);
    return true;
  }

  // Reads lines up to "end". Chunks are appended in the order of their lines, so the order in the
  // script is the order in the file. Nothing is written before "end", so a block that fails leaves
  // no archive of its own.
  bool LevelBlock(const std::string& name) {
    Level level;
    std::vector<Member> members;
    // What the vegetation map is drawn from: the heightfield, its scale and
    // the water height, and the layers given so far.
    int fieldW = 0, fieldH = 0, fieldHeight = 0, dip = 0, radius = 0;
    // The very low water height stands for no water: without a water line no ground counts as
    // under water. A vegetation line uses the values read so far, so the heightfield, heightscale,
    // water and layer lines belong above it.
    float heightScale = 1, waterHeight = -1e30f;
    std::vector<VegetationLayer> layers;
    std::string text;
    while (Next(text)) {
      std::istringstream w(text);
      std::string key;
      w >> key;
      if (key == "end") return Write(name, LevelArchiveBytes(level, members));
      if (key == "project") {
        w >> level.Project;
      } else if (key == "indoor") {
        uint32_t flag = 0;
        std::string n;
        w >> flag >> n;
        level.Chunks.push_back(Indoor(flag, n));
      } else if (key == "cell" || key == "heightscale" || key == "viewrange") {
        uint32_t v = 0;
        w >> v;
        level.Chunks.push_back(Word(key == "cell" ? kCellSize : key == "heightscale" ? kHeightScale : kViewRange, v));
        // The chunk takes the whole number; this copy is kept only for comparing ground and water
        // heights in the vegetation map.
        if (key == "heightscale") heightScale = float(v);
      } else if (key == "fog") {
        Fog f;
        // Read as int because the stream would take a uint8_t as a single character, turning "5"
        // into 53. The wash, skycolours, flares and layer lines use ints for the same reason.
        int r = 0, g = 0, b = 0;
        w >> f.Flags >> f.Start >> f.End >> r >> g >> b;
        f.Red = uint8_t(r), f.Green = uint8_t(g), f.Blue = uint8_t(b);
        level.Chunks.push_back(FogChunk(f));
      } else if (key == "packages") {
        std::vector<std::string> names;
        for (std::string p; w >> p;) names.push_back(p);
        level.Chunks.push_back(Packages(names));
      } else if (key == "music") {
        // The music chunk also carries the detail texture's flag and repeat.
        Music m;
        w >> m.Type >> m.CDTrack >> m.File;
        // The two values count only as a pair: if either cannot be read, both become 0.
        if (!(w >> m.DetailTexture >> m.DetailRepeat)) m.DetailTexture = 0, m.DetailRepeat = 0;
        w.clear();
        if (m.File == "-") m.File.clear();
        level.Chunks.push_back(MusicChunk(m));
      } else if (key == "shadows") {
        uint32_t none = 0, noWrap = 0;
        w >> none >> noWrap;
        level.Chunks.push_back(ShadowsAndWrap(none, noWrap));
      } else if (key == "heightfield") {
        int wd = 0, h = 0, v = 0;
        w >> wd >> h >> v;
        // Dip and radius are optional and also count only as a pair. Zeros make HeightAt return
        // the plain height.
        if (!(w >> dip >> radius)) dip = radius = 0;
        w.clear();
        fieldW = wd, fieldH = h, fieldHeight = v;
        // The canvas is at least 1 x 1, while the loops use the sizes as given, so a field of size
        // 0 becomes a single black pixel.
        kxdata::Canvas field(std::max(wd, 1), std::max(h, 1), 0xFF000000u);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < wd; ++x) {
            // A dip deeper than the height goes below zero: height 10 with dip 30 gives -20 at the
            // middle, stored as 0.
            const uint32_t g = uint32_t(std::clamp(HeightAt(wd, h, v, dip, radius, x, y), 0, 255));
            field.Set(x, y, 0xFF000000u | g << 16 | g << 8 | g);
          }
        members.push_back({"height.tga", kxdata::TgaBytes(field)});
      } else if (key == "tilemap") {
        // With CELLS, each cell names the tile of the colour image under it:
        // tiles of CELLS x CELLS cells, numbered row by row from MATERIAL.
        int a = 0, b = 0, m = 0, cells = 0;
        w >> a >> b >> m;
        if (!(w >> cells)) cells = 0;
        w.clear();
        // Zero means no tiling, so only negative values are refused.
        if (cells < 0) return Fail("tilemap: cells per tile " + std::to_string(cells));
        // The number of tiles along the second axis, rounded up. With b = 10 and cells = 4 it is
        // 3, and cell (5, 9) gets m + (5 / 4) * 3 + 9 / 4 = m + 5.
        const int across = cells > 0 ? (b + cells - 1) / cells : 0;
        members.push_back({"map1.wmp", TileMapBytes(a, b, [m, cells, across](int i, int j) {
                             return cells > 0 ? m + (i / cells) * across + j / cells : m;
                           })});
      } else if (key == "shade" || key == "detail") {
        int wd = 0, h = 0, v = 0, high = -1;
        w >> wd >> h >> v;
        if (!(w >> high)) high = -1;
        w.clear();
        // A negative high marks a line with one value, which gives a flat picture. With a second
        // value the picture is a speckle between the two.
        const Bytes pcx = high < 0 ? FlatPCX(wd, h, v) : SpeckledPCX(wd, h, v, high);
        if (pcx.empty()) return Fail("cannot make " + key);
        members.push_back({key == "shade" ? "shade1.pcx" : "detail.pcx", pcx});
      } else if (key == "colour") {
        int side = 0, tile = 0;
        w >> side >> tile;
        std::vector<uint32_t> colours;
        // Takes words up to the end of the line, so a line may list as many colours as it likes;
        // TiledJPG repeats them.
        for (std::string c; w >> c;) colours.push_back(Hex(c));
        const Bytes jpg = TiledJPG(side, tile, colours);
        if (jpg.empty()) return Fail("cannot make terrain.jpg");
        members.push_back({"terrain.jpg", jpg});
      } else if (key == "water") {
        Water water;
        w >> water.BumpWish >> water.Height >> water.Scale >> water.OffsetU >> water.OffsetV >> water.ScrollSpeed >>
            water.Alpha >> water.BumpModel >> water.PlainModel;
        // Kept for the vegetation map. With several water lines above it, the last one counts.
        waterHeight = water.Height;
        level.Chunks.push_back(WaterChunk(water));
      } else if (key == "reflectivewater") {
        uint32_t wish = 0;
        std::string model;
        w >> wish >> model;
        level.Chunks.push_back(ReflectiveWater(wish, model));
      } else if (key == "sky") {
        Sky sky;
        w >> sky.PlaneHeight >> sky.PlaneScale >> sky.DomeScale >> sky.OffsetU >> sky.OffsetV >> sky.SpeedU >>
            sky.SpeedV >> sky.PlaneAlpha >> sky.DomeModel >> sky.PlaneModel;
        level.Chunks.push_back(SkyChunk(sky));
      } else if (key == "skycolours") {
        int c[7] = {};
        for (int& v : c) w >> v;
        // The first three values form one colour, the next three the other, and the seventh stands
        // alone. Values missing at the end stay 0.
        level.Chunks.push_back(SkyColours({uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])},
                                          {uint8_t(c[3]), uint8_t(c[4]), uint8_t(c[5])}, uint8_t(c[6])));
      } else if (key == "wash") {
        int r = 0, g = 0, b = 0;
        w >> r >> g >> b;
        level.Chunks.push_back(Wash(uint8_t(r), uint8_t(g), uint8_t(b)));
      } else if (key == "skyrepeat") {
        float repeat = 1;
        w >> repeat;
        level.Chunks.push_back(Float(kSkyRepeat, repeat));
      } else if (key == "flares") {
        std::array<float, 3> sun{};
        int on = 0;
        w >> sun[0] >> sun[1] >> sun[2] >> on;
        std::array<Flare, 8> flares{};
        // Up to eight flares. The first one whose three values cannot all be read ends the list,
        // and those behind it keep their defaults.
        for (Flare& f : flares)
          if (!(w >> f.Texture >> f.LinePosition >> f.Size)) break;
        // Ending the list early leaves the stream failed, which the check at the bottom of the
        // loop must not take for an error.
        w.clear();
        level.Chunks.push_back(Flares(sun, flares, uint8_t(on)));
      } else if (key == "layer") {
        VegetationLayer layer;
        std::string colour;
        int above = 0, below = 0;
        w >> colour >> above >> below;
        for (std::string n; w >> n;) layer.Names.push_back(n);
        w.clear();
        layer.ColorKey = VegetationKey(Hex(colour));
        // Has to match the number of names just read, and is set after the loop for that reason.
        layer.NameCount = int32_t(layer.Names.size());
        layer.AboveWaterOnly = uint8_t(above), layer.BelowWaterOnly = uint8_t(below);
        // The order of the layers matters: where several fit a spot, the vegetation map takes the
        // one given first.
        layers.push_back(layer);
      } else if (key == "vegetation") {
        Vegetation v;
        w >> v.DetailCount >> v.FadeEnd >> v.FadeStart;
        // Only the layers given above this line go in.
        v.LayerCount = uint32_t(layers.size());
        v.Layers = layers;
        v.Map = "vegmap.tga";
        // Each pixel the first layer whose water side fits the ground there;
        // the map is the heightfield's size (transposed: the engine reads
        // rows along x, the heightfield along z; the dip is round).
        const uint32_t none = 0xFF000000u;
        kxdata::Canvas map(std::max(fieldH, 1), std::max(fieldW, 1), none);
        for (int y = 0; y < fieldH; ++y)
          for (int x = 0; x < fieldW; ++x) {
            // The picture's grey times the scale is the ground height. Grey 100 at scale 2 is 200,
            // which lies under water at height 210.
            const bool under = float(HeightAt(fieldW, fieldH, fieldHeight, dip, radius, x, y)) * heightScale < waterHeight;
            // A layer for above water is passed over on ground under water, and the other way
            // round; one with neither flag fits anywhere. Where no layer fits, the pixel keeps the
            // background colour.
            for (const VegetationLayer& l : layers)
              if (!(l.AboveWaterOnly && under) && !(l.BelowWaterOnly && !under)) {
                const uint32_t k = l.ColorKey;  // back from the key to the picture's colour
                // The key has red and blue in swapped places: 0xFF332211 goes into the picture as
                // 0xFF112233.
                map.Set(y, x, (k >> 24) << 24 | (k & 0xFF) << 16 | (k >> 8 & 0xFF) << 8 | (k >> 16 & 0xFF));
                break;
              }
          }
        // The call is given the level as well as the map, and what it returns joins the archive's
        // members.
        members.push_back(AddVegetation(level, v, map));
      } else if (key == "watermodel" || key == "skyplane") {
        std::string member;
        float half = 0, y = 0;
        w >> member >> half >> y;
        // MaterialOf reads on from the same stream, so the member and both sizes must be taken
        // before this call.
        const Bytes kxo = SquareModel(half, y, MaterialOf(w), false);
        if (kxo.empty()) return Fail("cannot make " + member);
        members.push_back({member, kxo});
      } else if (key == "skydome") {
        std::string member;
        float half = 0;
        w >> member >> half;
        const Bytes kxo = SkyBoxModel(half, MaterialOf(w));
        if (kxo.empty()) return Fail("cannot make " + member);
        members.push_back({member, kxo});
      } else if (IsPicture(key)) {
        std::string member;
        const Bytes pcx = PictureLine(key, w, member);
        if (pcx.empty()) return Fail("cannot make " + member);
        members.push_back({member, pcx});
      } else if (key == "instance") {
        Instance i;
        int32_t number = 1;
        // Values the line leaves out keep these defaults: the seventh to ninth are 1 and the
        // others 0.
        std::array<float, 12> p{0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0};
        w >> i.Object >> number;
        // The condition does the reading, so the body is empty. It stops at the twelfth number or
        // at the first that is not there.
        for (int k = 0; k < 12 && (w >> p[size_t(k)]); ++k) {
        }
        i.Number = number;
        i.Placement = p;
        // One instance may give several chunks, and they stay together in the order they are
        // returned.
        for (auto& c : InstanceChunks(i)) level.Chunks.push_back(c);
      } else if (key == "target") {
        // "-" stands for an empty name.
        std::string target, trigger;
        w >> target >> trigger;
        level.Chunks.push_back(TargetChunk(target == "-" ? "" : target, trigger == "-" ? "" : trigger));
      } else if (key == "flags") {
        uint32_t flags = 0;
        float animSpeed = 1.0f;
        w >> flags >> animSpeed;
        level.Chunks.push_back(Payload().U16(flags).F32(animSpeed).Make(kFlags));
      } else if (key == "flags2") {
        uint32_t flags2 = 0;
        w >> flags2;
        level.Chunks.push_back(Payload().U8(flags2).Make(kFlags2));
      } else if (key == "lod") {
        uint32_t mode = 0;
        float bias = 0;
        w >> mode >> bias;
        level.Chunks.push_back(Payload().U8(mode).F32(bias).Make(kLOD));
      } else if (key == "collision") {
        float radius = 0, top = 0, bottom = 0;
        w >> radius >> top >> bottom;
        level.Chunks.push_back(Payload().F32(radius).F32(top).F32(bottom).Make(kCollision));
      } else if (key == "integer" || key == "float" || key == "string" || key == "node") {
        std::string field, value;
        w >> field >> value;
        // The value was read as text and is converted here, so a bad or missing number throws
        // BadValue and the error quotes the text. The string and node lines take a single word as
        // it stands.
        if (key == "integer") level.Chunks.push_back(CustomInteger(field, Integer(value)));
        if (key == "float") level.Chunks.push_back(CustomFloat(field, Float(value)));
        if (key == "string") level.Chunks.push_back(CustomString(field, value));
        if (key == "node") level.Chunks.push_back(CustomNode(field, value));
      } else {
        return Fail("unknown level line \"" + key + "\"");
      }
      // Running out of words also sets eof and is accepted, so values left out at the end keep
      // their defaults. A word of the wrong kind in the middle stops the stream before its end:
      // "water 1 high 2" is an error, "water 1" is not.
      if (w.fail() && !w.eof()) return Fail("cannot read \"" + text + "\"");
    }
    return Fail("level " + name + " has no end");
  }

  // Works like LevelBlock, reading up to "end" and writing only then, but its lines give archive
  // members directly and the shader lines change only the shared map.
  bool PackageBlock(const std::string& name) {
    std::vector<Member> members;
    std::string text;
    while (Next(text)) {
      std::istringstream w(text);
      std::string key, member;
      w >> key;
      if (key == "end") return Write(name, PackageBytes(members));
      // The second word is taken for each line before the key is looked at. It is mostly the
      // member's name, but the kind on a character line and the shader's name on a shader line.
      w >> member;
      if (key == "description") {
        std::vector<std::string> lines;
        bool closed = false;
        // Reads on with the same Next, so blank lines, lines starting with "#" and indentation do
        // not reach the description. An "end" in here is ordinary text.
        while (Next(text)) {
          if (text == "enddescription") {
            closed = true;
            break;
          }
          lines.push_back(text);
        }
        // Without the closing word the loop has read the script to its end, so there is nothing
        // left to go on with.
        if (!closed) return Fail("description " + member + " has no enddescription");
        members.push_back({member, DescriptionBytes(lines)});
      } else if (key == "square") {
        float half = 0;
        std::string colour;
        w >> half >> colour;
        const Bytes kxo = SquareKXOBytes(half, colour.empty() ? 0xFFFFFF : Hex(colour), g_work);
        if (kxo.empty()) return Fail("cannot make " + member);
        members.push_back({member, kxo});
      } else if (key == "box") {
        float half = 0;
        std::string colour;
        w >> half >> colour;
        ModelMaterial m;
        m.Name = member;
        m.Method = 2;  // the material's colour, unlit
        m.Rgb = colour.empty() ? 0xFFFFFF : Hex(colour);
        const Bytes kxo = StandingBoxModel(half, m);
        if (kxo.empty()) return Fail("cannot make " + member);
        members.push_back({member, kxo});
      } else if (key == "character") {
        // character KIND TYPE MOTION ...: the character archive's members
        // (the package is then the character's own archive).
        std::string type;
        std::vector<std::string> motions;
        w >> type;
        for (std::string m; w >> m;) motions.push_back(m);
        kxchr::Archive archive;
        // These kinds differ only in the look handed to DemoFigure, so another look needs just a
        // row here. The kinds tested below have a function of their own.
        const std::pair<const char*, kxchr::FigureLook> figures[] = {{"prince", kxchr::FigureLook::kPrince},
                                                                      {"shifter", kxchr::FigureLook::kShifter},
                                                                      {"guardian", kxchr::FigureLook::kGuardian},
                                                                      {"archer", kxchr::FigureLook::kArcher},
                                                                      {"beast", kxchr::FigureLook::kBeast}};
        const auto figure = std::find_if(std::begin(figures), std::end(figures),
                                         [&](const auto& f) { return member == f.first; });
        if (figure != std::end(figures)) {
          archive = kxchr::DemoFigure(type, figure->second, motions);
        } else if (member == "slime") {
          archive = kxchr::DemoSlime(type, motions);
        } else if (member == "hero") {
          archive = kxchr::DemoHero(type, motions);
        } else if (member == "creature") {
          archive = kxchr::DemoCreature(type, motions);
        } else if (member == "morph") {
          archive = kxchr::DemoMorphCreature(type, motions);
        } else {
          return Fail("unknown character kind \"" + member + "\"");
        }
        // The bytes are moved out, as the archive is not used again.
        for (kxchr::Member& m : archive) members.push_back({m.name, std::move(m.bytes)});
      } else if (key == "block" || key == "dome") {
        // block MEMBER HX HEIGHT HZ RRGGBB; dome MEMBER RADIUS RINGS SEGMENTS RRGGBB
        float a = 0, b = 0, c = 0;
        std::string colour;
        w >> a >> b >> c >> colour;
        ModelMaterial m;
        m.Name = member;
        m.Method = 2;  // the material's colour, unlit
        m.Rgb = colour.empty() ? 0xFFFFFF : Hex(colour);
        // The two lines share the same four words. A dome's rings and segments are counts, so the
        // numbers read as float are cut to int.
        const Bytes kxo = key == "block" ? BlockModel(a, b, c, m) : DomeModel(a, int(b), int(c), m);
        if (kxo.empty()) return Fail("cannot make " + member);
        members.push_back({member, kxo});
      } else if (IsPicture(key)) {
        std::string name;
        // The key and the member have been taken already, but PictureLine reads the member itself.
        // The stream goes back to the start and only the key is read again.
        w.seekg(0);
        w >> key;
        const Bytes pcx = PictureLine(key, w, name);
        if (pcx.empty()) return Fail("cannot make " + name);
        members.push_back({name, pcx});
      } else if (key == "vshader" || key == "pshader") {
        // vshader NAME asm|cg; pshader NAME RRGGBB
        ShaderDef def;
        std::string value;
        w >> value;
        def.kind = key == "pshader" ? "pixel" : value;
        // The second word is a colour for a pixel shader and the language for a vertex shader. A
        // missing colour ends the script through Hex.
        if (key == "pshader") def.rgb = Hex(value);
        else if (value != "asm" && value != "cg") return Fail("unknown vertex shader kind \"" + value + "\"");
        shaders[member] = def;
      } else if (key == "prop") {
        // prop MEMBER HALF METHOD RRGGBB TEXTURE [second NAME] [third NAME]
        // [specular R G B POWER] [bump SCALE] [alpha A] [vs NAME] [ps NAME]: a
        // block standing on the ground (2 x HALF tall) in one material.
        float half = 0;
        std::string colour, texture;
        ModelMaterial m;
        m.Name = member;
        w >> half >> m.Method >> colour >> texture;
        m.Rgb = colour.empty() ? 0xFFFFFF : Hex(colour);
        m.Texture = texture == "-" ? "" : texture;
        // Options may come in any order, each followed at once by its own values. An option given
        // twice keeps the later value.
        for (std::string option; w >> option;) {
          if (option == "second") {
            w >> m.SecondTexture;
          } else if (option == "third") {
            w >> m.ThirdTexture;
          } else if (option == "alpha") {
            w >> m.Alpha;
          } else if (option == "specular") {
            w >> m.Specular[0] >> m.Specular[1] >> m.Specular[2] >> m.SpecularPower;
            m.Specular[3] = 255;
          } else if (option == "bump") {
            // The second texture is the bump map (stage 1, which perturbs the
            // third's lookup); the matrix scales the perturbation.
            w >> m.BumpScale;
            // Entries 0 and 3 are the diagonal of the 2 x 2 matrix, so both directions are scaled
            // alike.
            m.BumpMatrix[0] = m.BumpMatrix[3] = 0.5f;
            m.SecondFormat = 15;
          } else if (option == "vs") {
            w >> m.VertexShader;
          } else if (option == "ps") {
            w >> m.PixelShader;
          } else {
            return Fail("unknown prop option \"" + option + "\"");
          }
        }
        w.clear();
        // A third texture counts as two extra sets even if no second one was named.
        m.ExtraSets = !m.ThirdTexture.empty() ? 2 : !m.SecondTexture.empty() ? 1 : 0;
        // Gives a pointer into the map, or null for an unknown name. It stays valid while the
        // model is built, since no shader is added meanwhile.
        auto find = [this](const std::string& name) {
          const auto it = shaders.find(name);
          return it == shaders.end() ? nullptr : &it->second;
        };
        // Checked before the records are made: with a null definition there would be no record for
        // the model writer to find under that name.
        if (!m.VertexShader.empty() && !find(m.VertexShader)) return Fail("no shader " + m.VertexShader);
        if (!m.PixelShader.empty() && !find(m.PixelShader)) return Fail("no shader " + m.PixelShader);
        Bytes kxo;
        {
          // The records must exist while BlockModel runs. The inner scope drops them right after
          // it, so the next prop can use the same shader name without meeting an old record.
          ShaderRecords records(m.VertexShader, m.VertexShader.empty() ? nullptr : find(m.VertexShader), m.PixelShader,
                                m.PixelShader.empty() ? nullptr : find(m.PixelShader));
          // The second argument is the full height and the others are half widths: half 2 gives a
          // block 4 wide, 4 tall and 4 deep.
          kxo = BlockModel(half, 2 * half, half, m);
        }
        if (kxo.empty()) return Fail("cannot make " + member);
        members.push_back({member, kxo});
      } else if (key == "blockoctree") {
        float hx = 0, height = 0, hz = 0;
        w >> hx >> height >> hz;
        const Bytes oct = BlockOctree(hx, height, hz, g_work);
        if (oct.empty()) return Fail("cannot make " + member);
        members.push_back({member, oct});
      } else if (key == "octree") {
        float half = 0;
        w >> half;
        const Bytes oct = SquareOctreeBytes(half, g_work);
        if (oct.empty()) return Fail("cannot make " + member);
        members.push_back({member, oct});
      } else if (key == "icon") {
        int wd = 0, h = 0;
        std::string colour;
        w >> wd >> h >> colour;
        // There is no default colour here, so a line without one is an error. The value goes in as
        // written, so eight digits set the top byte too.
        members.push_back({member, kxdata::TgaBytes(kxdata::Canvas(wd, h, Hex(colour)))});
      } else if (key == "wav") {
        double seconds = 0;
        int hertz = 0;
        w >> seconds >> hertz;
        members.push_back({member, ToneWav(seconds, hertz)});
      } else {
        return Fail("unknown package line \"" + key + "\"");
      }
    }
    return Fail("package " + name + " has no end");
  }
};

}  // namespace

// Stops at the first error and returns false. Files of blocks finished before it stay on disk, and
// the error text is left alone on success.
bool MakeFromScript(const std::string& script, const fs::path& folder, std::string* error) {
  Script s{std::istringstream(script), 0, error, folder};
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Has to come before the first block, as the picture and sound writers build their path from it.
  g_work = folder / kWorkFile;
  std::string text;
  try {
    while (s.Next(text)) {
      std::istringstream w(text);
      std::string key, name;
      w >> key >> name;
      // Tested before the key, so a lone unknown word is reported as lacking a file name.
      if (name.empty()) return s.Fail("\"" + key + "\" without a file name");
      if (key == "level") {
        if (!s.LevelBlock(name)) return false;
      } else if (key == "package") {
        if (!s.PackageBlock(name)) return false;
      } else {
        return s.Fail("unknown line \"" + key + "\"");
      }
    }
  } catch (const BadValue& e) {
    return s.Fail(e.what());
  }
  return true;
}

// Lets a caller check path lengths before anything is written. It counts only the part below the
// output folder, without the folder itself or a separator.
size_t LongestPathBelow(const std::string& script) {
  Script s{std::istringstream(script), 0, nullptr, {}};
  // The work file lies in the same folder, so its 14 characters are the least the result can be,
  // even for an empty script.
  size_t longest = sizeof kWorkFile - 1;
  std::string text;
  while (s.Next(text)) {
    std::istringstream w(text);
    std::string key, name;
    w >> key >> name;
    // Lines inside blocks pass through here as well and are ignored unless their first word is
    // exactly "level" or "package"; the level line "packages" does not match.
    if (key == "level" || key == "package") longest = std::max(longest, name.size());
  }
  return longest;
}

}  // namespace levelmake
