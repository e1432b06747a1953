// The recorder behind the OpenGL tap (gl_tap.h): each tapped call is sent to
// OpenGL and kept as a closure with copies of the data it sent; an object the
// frame meets that existed before it is read back from OpenGL at its first
// use, before the frame changes it. The programs' sources are kept at all
// times, since OpenGL cannot give a linked program's sources back.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "d3d8_internal.h"
#include "gl_frame.h"

namespace kxp::d3d {

// Turns a run of presented frames into replayable call lists. RecordGLFrames only arms the
// recorder; GLRecorderPresented then opens a frame at one present and closes it at the next,
// moving it to the finished list that TakeGLFrames empties. In between, the Tap_ functions append
// closures through Add, and the See functions store a snapshot of an older object at its first use
// in that frame. The closures work on a Player, which translates recorded object names and uniform
// locations into those of the replay. Shader and program recipes are kept outside this cycle, per
// context and behind a mutex.
bool g_glTapOn = false;
bool g_glRecorderActive = false;

namespace {

using kxp::d3dtest::GLFrame;

// --- programs' sources, kept always ---

struct ShaderRecipe {
  // Both fields are stored under the shader's recorded name: the type by Tap_glCreateShader, the
  // source by the latest Tap_glShaderSource.
  GLenum type = 0;
  std::string source;
};
// Holds two views of a program: what is attached and bound now, and what the last link used.
// OpenGL applies attribute bindings and attachments only at a link, so a snapshot must come from
// the linked pair; changes made since then are not yet part of the running program.
struct ProgramRecipe {
  // A set, so attaching the same shader twice leaves one entry.
  std::set<GLuint> attached;
  std::vector<std::pair<GLuint, std::string>> attributes;
  std::vector<ShaderSnapshot> linkedShaders;  // the attached shaders' sources at the last link
  std::vector<std::pair<GLuint, std::string>> linkedAttributes;
};
struct ContextRecipes {
  std::unordered_map<GLuint, ShaderRecipe> shaders;
  std::unordered_map<GLuint, ProgramRecipe> programs;
};

// Names are per context: each context keeps its own recipes.
struct RecipeStore {
  // Guards the whole map and the recipes inside it. It is not recursive, so code holding it must
  // not call SeeShader or SeeProgram, which lock it themselves.
  std::mutex lock;
  std::map<SDL_GLContext, ContextRecipes> contexts;
};
RecipeStore& Recipes() {
  static RecipeStore* store = new RecipeStore;  // used until the program ends
  return *store;
}
// The caller must hold the store's lock for as long as it uses the reference: the lookup inserts
// an empty entry for a context met for the first time, and the maps inside can change under
// another holder.
ContextRecipes& CurrentRecipes() { return Recipes().contexts[SDL_GL_GetCurrentContext()]; }

// --- the recording ---

struct PendingMap {
  // The arguments of a mapping made by Tap_glMapBufferRange, held until Tap_glUnmapBuffer can copy
  // what was written. A null pointer means no mapping is pending.
  GLenum target = 0;
  GLintptr offset = 0;
  GLsizeiptr length = 0;
  GLbitfield access = 0;
  void* pointer = nullptr;
};

// Has three states. Idle: device is null. Armed: device is set but frame is null, until that
// device's next present. Recording: frame is set and g_glTapOn is true.
struct RecorderState {
  Device* device = nullptr;       // the device recorded; null when idle
  size_t remaining = 0;           // frames still to record, the one under way included
  std::unique_ptr<GLFrame> frame;  // the frame under way
  std::vector<kxp::d3dtest::GLFramePtr> done;
  std::unordered_set<GLuint> seen[Player::kKinds];  // names met in the frame under way
  // Copies of the context's pixel store values. StartFrame reads them and Tap_glPixelStorei keeps
  // them current, so image sizes can be worked out without asking OpenGL at each upload.
  GLint unpackAlignment = 4, unpackRowLength = 0, packAlignment = 4, packRowLength = 0;
  PendingMap map;
  // Large runs of bytes kept, by hash, so frames share what is the same.
  std::unordered_multimap<size_t, std::weak_ptr<const std::vector<uint8_t>>> kept;
};
RecorderState& Recorder() {
  static RecorderState* state = new RecorderState;  // used until the program ends
  return *state;
}

// Needs a frame under way, since it dereferences the frame pointer. The order of the list is the
// order of replay, so a closure has to be added in the same place as the call it stands for.
void Add(Call call) { Recorder().frame->calls.push_back(std::move(call)); }

// True once per name and frame, and marks the name as met in the same step. Name 0 is no object
// and gives false, so unbinding or detaching takes no snapshot.
bool FirstSight(Player::Kind kind, GLuint name) { return name != 0 && Recorder().seen[kind].insert(name).second; }

// The read-back layout of a texture's internal format.
void ReadLayout(GLint internal, GLenum* format, GLenum* type) {
  // Depth formats have to be read with a depth layout, as OpenGL refuses a colour read of them.
  // Signed formats are read as signed bytes so that negative values survive. Each layout chosen
  // here takes 4 bytes a texel, so a 256 by 256 level is 262144 bytes.
  switch (internal) {
    case GL_DEPTH24_STENCIL8:
    case GL_DEPTH_STENCIL:
      *format = GL_DEPTH_STENCIL, *type = GL_UNSIGNED_INT_24_8;
      return;
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT32:
      *format = GL_DEPTH_COMPONENT, *type = GL_UNSIGNED_INT;
      return;
    case GL_RGBA8_SNORM:
    case GL_RGBA_SNORM:
      *format = GL_RGBA, *type = GL_BYTE;
      return;
    default:
      *format = GL_RGBA, *type = GL_UNSIGNED_BYTE;
  }
}

// The integer parameters a texture snapshot holds. The border colour is four floats and is read
// apart from them.
constexpr GLenum kTextureParams[] = {
    GL_TEXTURE_MIN_FILTER,   GL_TEXTURE_MAG_FILTER,   GL_TEXTURE_WRAP_S,       GL_TEXTURE_WRAP_T,
    GL_TEXTURE_WRAP_R,       GL_TEXTURE_BASE_LEVEL,   GL_TEXTURE_MAX_LEVEL,    GL_TEXTURE_COMPARE_MODE,
    GL_TEXTURE_COMPARE_FUNC, GL_TEXTURE_SWIZZLE_R,    GL_TEXTURE_SWIZZLE_G,    GL_TEXTURE_SWIZZLE_B,
    GL_TEXTURE_SWIZZLE_A};

// The texture bound to `target` on the active unit, read back whole.
TextureSnapshot ReadTexture(GLenum target, GLuint name) {
  // Uses the texture bound to the target, not the name, for its queries; the name is only stored.
  // The caller must have bound it first.
  TextureSnapshot t{name, target, {}, {}, {0, 0, 0, 0}};
  GLint maxLevel = 0;
  ::glGetTexParameteriv(target, GL_TEXTURE_MAX_LEVEL, &maxLevel);
  // OpenGL's default maximum level is 1000, which becomes 15 here, so at most 16 levels are probed
  // on each face.
  maxLevel = std::clamp(maxLevel, 0, 15);
  // The caller's pack values are saved and put back around the reads. With alignment 1 and row
  // length 0 the rows are tight, which is the layout the ImageBytes call below assumes; other
  // values could make OpenGL write past the buffer.
  GLint alignment = 4, rowLength = 0;
  ::glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  ::glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
  ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
  ::glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
  std::vector<uint8_t> texels;
  for (int face = 0; face < faces; ++face) {
    // The six cube face constants are consecutive, so face 2 is GL_TEXTURE_CUBE_MAP_POSITIVE_X +
    // 2, the positive Y face. Images are queried by face, parameters by the cube map target.
    const GLenum image = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
    for (GLint level = 0; level <= maxLevel; ++level) {
      GLint w = 0, h = 0, internal = 0;
      ::glGetTexLevelParameteriv(image, level, GL_TEXTURE_WIDTH, &w);
      ::glGetTexLevelParameteriv(image, level, GL_TEXTURE_HEIGHT, &h);
      ::glGetTexLevelParameteriv(image, level, GL_TEXTURE_INTERNAL_FORMAT, &internal);
      // Skips the level but goes on with the higher ones, so a gap in the levels does not end the
      // read.
      if (w <= 0 || h <= 0) continue;  // never defined
      GLenum format, type;
      ReadLayout(internal, &format, &type);
      // One buffer serves all the levels; KeepBytes makes the lasting copy, so the next level may
      // overwrite it.
      texels.resize(ImageBytes(w, h, format, type, 0, 1));
      ::glGetTexImage(image, level, format, type, texels.data());
      t.images.push_back({image, level, internal, w, h, format, type, KeepBytes(texels.data(), texels.size())});
    }
  }
  ::glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  ::glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  for (GLenum p : kTextureParams) {
    GLint v = 0;
    ::glGetTexParameteriv(target, p, &v);
    t.params.emplace_back(p, v);
  }
  ::glGetTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, t.border);
  return t;
}

// A texture met first: kept as it is now. `bound`: it is bound to `target`
// on the active unit already; else it is bound there for the read and the
// binding put back.
void SeeTexture(GLenum target, GLuint name, bool bound) {
  // The order of the tests matters: FirstSight marks the name even when the second test then
  // fails. Textures made within the frame were marked by Made and stop here, as their contents
  // come from the recorded calls.
  if (!FirstSight(Player::kTexture, name) || !::glIsTexture(name)) return;
  GLint before = 0;
  // These calls go straight to OpenGL and are not recorded. The old binding must come back, or the
  // caller's next call on this target would reach the wrong texture.
  if (!bound) {
    ::glGetIntegerv(target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &before);
    ::glBindTexture(target, name);
  }
  Recorder().frame->textures.push_back(ReadTexture(target, name));
  if (!bound) ::glBindTexture(target, (GLuint)before);
}

// The buffer has to be bound to the target already, since the size, usage and contents are all
// queried through the target.
void SeeBuffer(GLenum target, GLuint name) {
  if (!FirstSight(Player::kBuffer, name) || !::glIsBuffer(name)) return;
  BufferSnapshot b{name, GL_STATIC_DRAW, nullptr};
  GLint size = 0, usage = GL_STATIC_DRAW;
  ::glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
  ::glGetBufferParameteriv(target, GL_BUFFER_USAGE, &usage);
  b.usage = (GLenum)usage;
  // A buffer without storage keeps null bytes, which tells it apart from one with contents.
  if (size > 0) {
    std::vector<uint8_t> bytes((size_t)size);
    ::glGetBufferSubData(target, 0, size, bytes.data());
    b.bytes = KeepBytes(bytes.data(), bytes.size());
  }
  Recorder().frame->buffers.push_back(std::move(b));
}

void SeeFramebuffer(GLenum target, GLuint name) {
  if (!FirstSight(Player::kFramebuffer, name) || !::glIsFramebuffer(name)) return;
  // GL_FRAMEBUFFER binds both points, so the draw point can be queried for it; only a framebuffer
  // bound for reading alone needs the read point.
  const GLenum query = target == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
  FramebufferSnapshot f{name, {}};
  for (GLenum point : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}) {
    GLint kind = GL_NONE, texture = 0, level = 0, face = 0;
    ::glGetFramebufferAttachmentParameteriv(query, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &kind);
    if (kind != GL_TEXTURE) continue;  // the layer attaches textures only
    ::glGetFramebufferAttachmentParameteriv(query, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
    ::glGetFramebufferAttachmentParameteriv(query, point, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
    ::glGetFramebufferAttachmentParameteriv(query, point, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
    // The face is 0 for a 2D texture and a cube face constant otherwise, which decides both the
    // target here and the attachment's target below. The texture is kept before the framebuffer
    // that refers to it. When depth and stencil share one texture, the second visit reads nothing
    // more but still lists its attachment.
    SeeTexture(face ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, (GLuint)texture, false);
    f.attachments.push_back({point, face ? (GLenum)face : GL_TEXTURE_2D, (GLuint)texture, level});
  }
  Recorder().frame->framebuffers.push_back(std::move(f));
}

void SeeShader(GLuint name) {
  // A shader without a recipe in this context is marked as met but adds no snapshot.
  if (!FirstSight(Player::kShader, name)) return;
  std::lock_guard<std::mutex> hold(Recipes().lock);
  ContextRecipes& r = CurrentRecipes();
  auto it = r.shaders.find(name);
  if (it != r.shaders.end()) Recorder().frame->shaders.push_back({name, it->second.type, it->second.source});
}

// Puts together the sources of the last link, from the recipes, and the present uniform values,
// from OpenGL. The values are needed because uniforms persist in a program across frames, so a
// frame may rely on ones set before it began.
void SeeProgram(GLuint name) {
  if (!FirstSight(Player::kProgram, name)) return;
  ProgramSnapshot p{name, {}, {}, {}};
  {
    std::lock_guard<std::mutex> hold(Recipes().lock);
    ContextRecipes& r = CurrentRecipes();
    auto it = r.programs.find(name);
    // The return leaves the name marked as met, so the lookup is not repeated in this frame.
    if (it == r.programs.end() || it->second.linkedShaders.empty()) return;  // not linked through the layer
    p.shaders = it->second.linkedShaders;
    p.attributes = it->second.linkedAttributes;
  }
  // Runs after the lock is released: the recipe has been copied, and the OpenGL queries need
  // nothing from the store.
  p.uniforms = ActiveUniforms(name, true);
  Recorder().frame->programs.push_back(std::move(p));
}

void StartFrame(Device* device) {
  RecorderState& r = Recorder();
  // Has to come before the first recorded call. A state the device still believed to be set would
  // be left out of the frame, and the replay would then draw with whatever state it happened to
  // have.
  device->ForgetGLState();  // every state the frame needs is sent in it
  r.frame = std::make_unique<GLFrame>();
  // With the names forgotten, an object used in two frames is read back in both, so each frame
  // stands by itself. KeepBytes keeps this cheap in memory when large contents have not changed.
  for (auto& s : r.seen) s.clear();
  r.map = PendingMap{};
  // The context state the layer sets once, not through its state shadow.
  GLint provoking = GL_LAST_VERTEX_CONVENTION;
  ::glGetIntegerv(GL_PROVOKING_VERTEX, &provoking);
  ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &r.unpackAlignment);
  ::glGetIntegerv(GL_UNPACK_ROW_LENGTH, &r.unpackRowLength);
  ::glGetIntegerv(GL_PACK_ALIGNMENT, &r.packAlignment);
  ::glGetIntegerv(GL_PACK_ROW_LENGTH, &r.packRowLength);
  // An array is captured by copy, so the closure holds the values as they were at the frame's
  // start, even after Tap_glPixelStorei changes the recorder's copies.
  const GLint state[] = {r.unpackAlignment, r.unpackRowLength, r.packAlignment, r.packRowLength};
  // The first entry of each frame, so the uploads replayed after it unpack their rows as they did
  // when recorded.
  Add([provoking, state](Player&) {
    ::glProvokingVertex((GLenum)provoking);
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, state[0]);
    ::glPixelStorei(GL_UNPACK_ROW_LENGTH, state[1]);
    ::glPixelStorei(GL_PACK_ALIGNMENT, state[2]);
    ::glPixelStorei(GL_PACK_ROW_LENGTH, state[3]);
  });
  // Switched on last, once the frame exists for Add to write to.
  g_glTapOn = true;
}

// Drops the unfinished frame but leaves the finished ones for TakeGLFrames. Calling it while idle
// changes nothing.
void StopRecording() {
  RecorderState& r = Recorder();
  g_glTapOn = false;
  g_glRecorderActive = false;
  r.device = nullptr;
  r.remaining = 0;
  r.frame.reset();
}

// Names made by a call: known to the frame from now on, and made by the play.
void Made(Player::Kind kind, GLsizei n, const GLuint* names, void (*gen)(GLsizei, GLuint*)) {
  // A negative count becomes 0, so an invalid call copies no names.
  std::vector<GLuint> recorded(names, names + std::max<GLsizei>(n, 0));
  // Marks the new names as met, so that binding them later does not trigger a read-back of an
  // object the replay makes itself.
  for (GLuint name : recorded) Recorder().seen[kind].insert(name);
  Add([kind, recorded, gen](Player& p) {
    // Names are generated one at a time because OpenGL may hand out different numbers on replay.
    // If 7 was recorded and 12 comes back, later closures that ask for 7 get 12.
    for (GLuint name : recorded) {
      GLuint made = 0;
      gen(1, &made);
      p.SetName(kind, name, made);
      p.made[kind].push_back(name);
    }
  });
}

void Deleted(Player::Kind kind, GLsizei n, const GLuint* names, void (*del)(GLsizei, const GLuint*)) {
  std::vector<GLuint> recorded(names, names + std::max<GLsizei>(n, 0));
  // OpenGL may give a deleted name to a new object, so the name must count as unknown again.
  for (GLuint name : recorded) Recorder().seen[kind].erase(name);
  Add([kind, recorded, del](Player& p) {
    for (GLuint name : recorded) {
      const GLuint made = p.Name(kind, name);
      // A name with no counterpart in the replay is skipped. Setting the mapping to 0 keeps later
      // closures from using the deleted object.
      if (made) del(1, &made), p.SetName(kind, name, 0);
    }
  });
}

std::vector<float> Floats(const GLfloat* v, size_t n) { return std::vector<float>(v, v + n); }

}  // namespace

// --- shared pieces ---

Bytes KeepBytes(const void* data, size_t size) {
  // The test is strict: a 32 by 32 RGBA image of bytes is exactly 4096 and is shared, while a 16
  // by 16 one is 1024 and is copied without a lookup.
  constexpr size_t kShareFrom = 4096;  // smaller runs are copied
  if (size < kShareFrom) return std::make_shared<const std::vector<uint8_t>>((const uint8_t*)data, (const uint8_t*)data + size);
  RecorderState& r = Recorder();
  const size_t hash = std::hash<std::string_view>()(std::string_view((const char*)data, size));
  // The hash only narrows the search. Two different runs can have the same hash, so size and
  // contents are compared before a run is shared.
  auto range = r.kept.equal_range(hash);
  for (auto it = range.first; it != range.second;) {
    if (Bytes b = it->second.lock()) {
      if (b->size() == size && std::memcmp(b->data(), data, size) == 0) return b;
      ++it;
    } else {
      // The table holds weak pointers, so it does not keep bytes alive once the last frame using
      // them is gone. Dead entries are removed when a lookup meets them under the same hash.
      it = r.kept.erase(it);
    }
  }
  auto b = std::make_shared<const std::vector<uint8_t>>((const uint8_t*)data, (const uint8_t*)data + size);
  r.kept.emplace(hash, b);
  return b;
}

namespace {

// The number of values to keep for one element. Single values fall to the default, samplers among
// them, as a sampler's value is one texture unit number.
int UniformComponents(GLenum type) {
  switch (type) {
    case GL_FLOAT_VEC2: case GL_INT_VEC2: case GL_BOOL_VEC2: return 2;
    case GL_FLOAT_VEC3: case GL_INT_VEC3: case GL_BOOL_VEC3: return 3;
    case GL_FLOAT_VEC4: case GL_INT_VEC4: case GL_BOOL_VEC4: case GL_FLOAT_MAT2: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    default: return 1;
  }
}
// Chooses the query: float types are read as floats, all others, booleans and samplers included,
// as integers.
bool IsFloatUniform(GLenum type) {
  switch (type) {
    case GL_FLOAT: case GL_FLOAT_VEC2: case GL_FLOAT_VEC3: case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT2: case GL_FLOAT_MAT3: case GL_FLOAT_MAT4:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Lists one entry per array element, each with its own location. Without values, only the names,
// types and locations are filled in, which is what Tap_glLinkProgram needs.
std::vector<UniformValue> ActiveUniforms(GLuint program, bool values) {
  std::vector<UniformValue> out;
  GLint count = 0, longest = 0;
  ::glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  ::glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  // Has room for a terminator and is not empty even when the program reports no uniforms.
  std::vector<char> name((size_t)std::max(longest, 1) + 1);
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    ::glGetActiveUniform(program, (GLuint)i, (GLsizei)name.size(), &length, &size, &type, name.data());
    std::string full(name.data(), (size_t)length);
    // OpenGL reports an array once, under its first element. "lights[0]" with size 4 becomes
    // lights[0] to lights[3], each looked up by name.
    const bool array = full.size() > 3 && full.ends_with("[0]");
    const std::string base = array ? full.substr(0, full.size() - 3) : full;
    for (GLint e = 0; e < (array ? size : 1); ++e) {
      std::string element = array ? base + "[" + std::to_string(e) + "]" : full;
      const GLint location = ::glGetUniformLocation(program, element.c_str());
      if (location < 0) continue;  // a block's member
      UniformValue u{std::move(element), location, type, {}, {}};
      if (values) {
        if (IsFloatUniform(type)) {
          // Sixteen values hold the largest type listed in UniformComponents, a 4 by 4 matrix. The
          // query fills only what the type has, and the rest is cut off after it: a vec3 keeps 3.
          u.floats.resize(16);
          ::glGetUniformfv(program, location, u.floats.data());
          u.floats.resize((size_t)UniformComponents(type));
        } else {
          u.ints.resize(16);
          ::glGetUniformiv(program, location, u.ints.data());
          u.ints.resize((size_t)UniformComponents(type));
        }
      }
      out.push_back(std::move(u));
    }
  }
  return out;
}

// The number of bytes OpenGL reads or writes for an image with these pixel store settings. The
// size of every recorded upload and read-back rests on it.
size_t ImageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLint rowLength, GLint alignment) {
  if (width <= 0 || height <= 0) return 0;
  size_t texel;
  switch (type) {
    // Packed types hold a whole texel in one value, so the format's component count does not
    // matter for them.
    case GL_UNSIGNED_SHORT_5_6_5: case GL_UNSIGNED_SHORT_5_6_5_REV: case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV: case GL_UNSIGNED_SHORT_5_5_5_1: case GL_UNSIGNED_SHORT_1_5_5_5_REV:
      texel = 2;
      break;
    case GL_UNSIGNED_INT_24_8: case GL_UNSIGNED_INT_8_8_8_8: case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV: case GL_UNSIGNED_INT_10_10_10_2:
      texel = 4;
      break;
    default: {
      size_t components = 4;
      switch (format) {
        case GL_RED: case GL_ALPHA: case GL_LUMINANCE: case GL_DEPTH_COMPONENT: case GL_STENCIL_INDEX:
          components = 1;
          break;
        case GL_RG: case GL_LUMINANCE_ALPHA: components = 2; break;
        case GL_RGB: case GL_BGR: components = 3; break;
        default: components = 4;
      }
      size_t bytes = 1;
      if (type == GL_SHORT || type == GL_UNSIGNED_SHORT || type == GL_HALF_FLOAT) bytes = 2;
      if (type == GL_INT || type == GL_UNSIGNED_INT || type == GL_FLOAT) bytes = 4;
      texel = components * bytes;
    }
  }
  const size_t a = (size_t)std::max(alignment, 1);
  // Rounds the row up to the alignment. Three RGB byte texels are 9 bytes, so with alignment 4 a
  // row takes 12. A row length above 0 replaces the width here, as the rows are then part of a
  // wider image.
  const size_t row = ((size_t)(rowLength > 0 ? rowLength : width) * texel + a - 1) / a * a;
  // The last row counts without its padding, since the caller's memory may end there. The 3 by 2
  // RGB image above needs 12 + 9 = 21 bytes, not 24.
  return row * (size_t)(height - 1) + (size_t)width * texel;
}

// Builds the table from recorded to replayed uniform locations. It has to run after the replayed
// program is linked, because the link assigns the locations.
void Player::MapLocations(GLuint recordedProgram, const std::vector<std::pair<std::string, GLint>>& uniforms) {
  const GLuint program = Name(kProgram, recordedProgram);
  // The tables are indexed by the recorded program name, not by the one OpenGL gave the replay.
  if (recordedProgram >= locations.size()) locations.resize(recordedProgram + 1);
  std::vector<GLint>& l = locations[recordedProgram];
  // A new link makes the old locations invalid, so nothing of the earlier table may remain.
  l.clear();
  for (const auto& [name, recorded] : uniforms) {
    if (recorded < 0) continue;
    // Gaps are filled with -1, a location that OpenGL silently ignores. A first uniform at
    // location 5 gives six entries, of which five are -1.
    if ((size_t)recorded >= l.size()) l.resize((size_t)recorded + 1, -1);
    l[(size_t)recorded] = program ? ::glGetUniformLocation(program, name.c_str()) : -1;
  }
}

// --- the tapped calls ---

#define KXP_PLAIN(name, params, args, captures)                  \
  void Tap_##name params {                                        \
    ::name args;                                                  \
    Add([captures](Player&) { ::name args; });                    \
  }

// Each use defines a Tap_ function that makes the call and then adds it with its arguments
// captured by value. The last argument is the lambda's capture list. The form fits only calls
// without object names or pointers: a name would need translating on replay, and pointed-to data
// would need a copy.
KXP_PLAIN(glEnable, (GLenum cap), (cap), cap)
KXP_PLAIN(glDisable, (GLenum cap), (cap), cap)
KXP_PLAIN(glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h), =)
KXP_PLAIN(glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h), =)
KXP_PLAIN(glDepthRange, (GLdouble n, GLdouble f), (n, f), =)
KXP_PLAIN(glDepthFunc, (GLenum f), (f), f)
KXP_PLAIN(glDepthMask, (GLboolean on), (on), on)
KXP_PLAIN(glStencilFunc, (GLenum f, GLint ref, GLuint mask), (f, ref, mask), =)
KXP_PLAIN(glStencilOp, (GLenum fail, GLenum zfail, GLenum pass), (fail, zfail, pass), =)
KXP_PLAIN(glStencilMask, (GLuint mask), (mask), mask)
KXP_PLAIN(glBlendFunc, (GLenum src, GLenum dst), (src, dst), =)
KXP_PLAIN(glBlendEquation, (GLenum eq), (eq), eq)
KXP_PLAIN(glFrontFace, (GLenum f), (f), f)
KXP_PLAIN(glCullFace, (GLenum f), (f), f)
KXP_PLAIN(glPolygonMode, (GLenum face, GLenum mode), (face, mode), =)
KXP_PLAIN(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a), =)
KXP_PLAIN(glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units), =)
KXP_PLAIN(glPointSize, (GLfloat s), (s), s)
KXP_PLAIN(glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a), =)
KXP_PLAIN(glClearDepth, (GLdouble d), (d), d)
KXP_PLAIN(glClearStencil, (GLint s), (s), s)
KXP_PLAIN(glProvokingVertex, (GLenum mode), (mode), mode)
KXP_PLAIN(glActiveTexture, (GLenum unit), (unit), unit)
KXP_PLAIN(glEnableVertexAttribArray, (GLuint index), (index), index)
KXP_PLAIN(glDisableVertexAttribArray, (GLuint index), (index), index)
KXP_PLAIN(glVertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w), =)
KXP_PLAIN(glClear, (GLbitfield mask), (mask), mask)
KXP_PLAIN(glTexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value), =)

#undef KXP_PLAIN

void Tap_glPixelStorei(GLenum name, GLint value) {
  ::glPixelStorei(name, value);
  RecorderState& r = Recorder();
  // Later uploads and read-backs take their byte counts from these values, so they must follow
  // each change. Other pixel store names are recorded but not tracked.
  if (name == GL_UNPACK_ALIGNMENT) r.unpackAlignment = value;
  if (name == GL_UNPACK_ROW_LENGTH) r.unpackRowLength = value;
  if (name == GL_PACK_ALIGNMENT) r.packAlignment = value;
  if (name == GL_PACK_ROW_LENGTH) r.packRowLength = value;
  Add([name, value](Player&) { ::glPixelStorei(name, value); });
}

void Tap_glUseProgram(GLuint program) {
  ::glUseProgram(program);
  SeeProgram(program);
  Add([program](Player& p) {
    ::glUseProgram(p.Name(Player::kProgram, program));
    // Keeps the recorded name, which is also the index MapLocations files its location tables
    // under.
    p.program = program;
  });
}

void Tap_glBindTexture(GLenum target, GLuint texture) {
  ::glBindTexture(target, texture);
  // Called after the bind, so the texture can be read in place. The snapshot still shows its state
  // before the frame's changes, since a bind alters no contents.
  SeeTexture(target, texture, true);
  Add([target, texture](Player& p) { ::glBindTexture(target, p.Name(Player::kTexture, texture)); });
}

void Tap_glBindFramebuffer(GLenum target, GLuint fbo) {
  ::glBindFramebuffer(target, fbo);
  SeeFramebuffer(target, fbo);
  Add([target, fbo](Player& p) {
    ::glBindFramebuffer(target, p.Name(Player::kFramebuffer, fbo));
    // Any target but the draw one changes the read binding, GL_FRAMEBUFFER included. The blit
    // closure uses this to tell which framebuffer it copied from.
    if (target != GL_DRAW_FRAMEBUFFER) p.readFramebuffer = fbo;
  });
}

void Tap_glBindVertexArray(GLuint vao) {
  ::glBindVertexArray(vao);
  // Only the name is kept; no attribute state is read back from the array.
  if (FirstSight(Player::kVertexArray, vao)) Recorder().frame->vertexArrays.push_back(vao);
  Add([vao](Player& p) { ::glBindVertexArray(p.Name(Player::kVertexArray, vao)); });
}

void Tap_glBindBuffer(GLenum target, GLuint buffer) {
  ::glBindBuffer(target, buffer);
  // The buffer is bound by now, as SeeBuffer requires.
  SeeBuffer(target, buffer);
  Add([target, buffer](Player& p) { ::glBindBuffer(target, p.Name(Player::kBuffer, buffer)); });
}

void Tap_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                               const void* offset) {
  ::glVertexAttribPointer(index, size, type, normalized, stride, offset);
  // The layer's arrays always read a buffer: the pointer is an offset.
  Add([=](Player&) { ::glVertexAttribPointer(index, size, type, normalized, stride, offset); });
}

void Tap_glGenTextures(GLsizei n, GLuint* names) {
  ::glGenTextures(n, names);
  // Runs after the call, because the names array is filled by it.
  Made(Player::kTexture, n, names, ::glGenTextures);
}
void Tap_glGenBuffers(GLsizei n, GLuint* names) {
  ::glGenBuffers(n, names);
  Made(Player::kBuffer, n, names, ::glGenBuffers);
}
void Tap_glGenFramebuffers(GLsizei n, GLuint* names) {
  ::glGenFramebuffers(n, names);
  Made(Player::kFramebuffer, n, names, ::glGenFramebuffers);
}
void Tap_glGenVertexArrays(GLsizei n, GLuint* names) {
  ::glGenVertexArrays(n, names);
  Made(Player::kVertexArray, n, names, ::glGenVertexArrays);
}
void Tap_glDeleteTextures(GLsizei n, const GLuint* names) {
  Deleted(Player::kTexture, n, names, ::glDeleteTextures);
  ::glDeleteTextures(n, names);
}
void Tap_glDeleteBuffers(GLsizei n, const GLuint* names) {
  Deleted(Player::kBuffer, n, names, ::glDeleteBuffers);
  ::glDeleteBuffers(n, names);
}
void Tap_glDeleteFramebuffers(GLsizei n, const GLuint* names) {
  Deleted(Player::kFramebuffer, n, names, ::glDeleteFramebuffers);
  ::glDeleteFramebuffers(n, names);
}
void Tap_glDeleteVertexArrays(GLsizei n, const GLuint* names) {
  Deleted(Player::kVertexArray, n, names, ::glDeleteVertexArrays);
  ::glDeleteVertexArrays(n, names);
}

void Tap_glFramebufferTexture2D(GLenum target, GLenum point, GLenum textarget, GLuint texture, GLint level) {
  // Any target other than GL_TEXTURE_2D is taken as a cube face, and the snapshot needs the whole
  // cube map. The texture may not be bound, so SeeTexture binds it for the read and puts the old
  // binding back.
  SeeTexture(textarget == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, texture, false);
  ::glFramebufferTexture2D(target, point, textarget, texture, level);
  Add([=](Player& p) {
    ::glFramebufferTexture2D(target, point, textarget, p.Name(Player::kTexture, texture), level);
  });
}

void Tap_glTexParameterfv(GLenum target, GLenum name, const GLfloat* values) {
  ::glTexParameterfv(target, name, values);
  // The border colour has four values. For a single-valued parameter the caller may pass the
  // address of one float, so no more than that is read.
  std::vector<float> v = Floats(values, name == GL_TEXTURE_BORDER_COLOR ? 4 : 1);
  Add([target, name, v](Player&) { ::glTexParameterfv(target, name, v.data()); });
}

void Tap_glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                      GLenum type, const void* pixels) {
  ::glTexImage2D(target, level, internal, w, h, border, format, type, pixels);
  const RecorderState& r = Recorder();
  // Null pixels only reserve storage, and the replay passes null again. Otherwise the copy
  // includes row padding: the recorded pixel store calls give the replay the same layout, so the
  // bytes can be sent unchanged.
  Bytes b = pixels ? KeepBytes(pixels, ImageBytes(w, h, format, type, r.unpackRowLength, r.unpackAlignment)) : nullptr;
  Add([=](Player&) {
    ::glTexImage2D(target, level, internal, w, h, border, format, type, b ? b->data() : nullptr);
  });
}

void Tap_glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                         GLenum type, const void* pixels) {
  ::glTexSubImage2D(target, level, x, y, w, h, format, type, pixels);
  const RecorderState& r = Recorder();
  Bytes b = KeepBytes(pixels, ImageBytes(w, h, format, type, r.unpackRowLength, r.unpackAlignment));
  Add([=](Player&) { ::glTexSubImage2D(target, level, x, y, w, h, format, type, b->data()); });
}

void Tap_glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  ::glBufferData(target, size, data, usage);
  // The bytes are copied now because the caller may reuse its memory as soon as the call returns.
  // Null data stays null and only reserves storage.
  Bytes b = data ? KeepBytes(data, (size_t)size) : nullptr;
  Add([=](Player&) { ::glBufferData(target, size, b ? b->data() : nullptr, usage); });
}

void Tap_glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
  ::glBufferSubData(target, offset, size, data);
  Bytes b = KeepBytes(data, (size_t)size);
  Add([=](Player&) { ::glBufferSubData(target, offset, size, b->data()); });
}

void* Tap_glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) {
  void* pointer = ::glMapBufferRange(target, offset, length, access);
  // Nothing is added to the frame yet, as the caller has still to write through the pointer. There
  // is room for one pending mapping.
  Recorder().map = PendingMap{target, offset, length, access, pointer};
  return pointer;
}

GLboolean Tap_glUnmapBuffer(GLenum target) {
  // Takes the pending mapping and clears it in one step, so it cannot be recorded twice.
  PendingMap m = std::exchange(Recorder().map, PendingMap{});
  // A failed mapping has a null pointer, and one without the write bit changes no contents;
  // neither adds a call. The copy has to be made before the real unmap below, after which the
  // pointer is no longer valid.
  if (m.pointer && m.target == target && (m.access & GL_MAP_WRITE_BIT)) {
    // What the caller wrote through the mapping, sent the same way.
    Bytes b = KeepBytes(m.pointer, (size_t)m.length);
    Add([m, b](Player&) {
      // The same access flags are used again, so a range or buffer that was invalidated when
      // recorded is invalidated on replay too. If the mapping fails, the same bytes go in through
      // glBufferSubData.
      if (void* to = ::glMapBufferRange(m.target, m.offset, m.length, m.access)) {
        std::memcpy(to, b->data(), b->size());
        ::glUnmapBuffer(m.target);
      } else {
        ::glBufferSubData(m.target, m.offset, m.length, b->data());
      }
    });
  }
  return ::glUnmapBuffer(target);
}

void Tap_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  ::glDrawArrays(mode, first, count);
  Recorder().frame->draws++;
  Add([=](Player&) { ::glDrawArrays(mode, first, count); });
}

void Tap_glDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* offset, GLint baseVertex) {
  ::glDrawElementsBaseVertex(mode, count, type, offset, baseVertex);
  Recorder().frame->draws++;
  Add([=](Player&) { ::glDrawElementsBaseVertex(mode, count, type, offset, baseVertex); });
}

void Tap_glBlitFramebuffer(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
                           GLbitfield mask, GLenum filter) {
  ::glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
  Add([=](Player& p) {
    ::glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
    // Each blit overwrites these fields, so after a replay they describe the last one. The source
    // corners may be swapped to flip the image: with sy0 = 480 and sy1 = 0 the rectangle still
    // starts at 0 and is 480 high.
    p.presented = true;
    p.presentedFramebuffer = p.readFramebuffer;
    p.presentedRect[0] = std::min(sx0, sx1), p.presentedRect[1] = std::min(sy0, sy1);
    p.presentedRect[2] = std::abs(sx1 - sx0), p.presentedRect[3] = std::abs(sy1 - sy0);
  });
}

void Tap_glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels) {
  ::glReadPixels(x, y, w, h, format, type, pixels);
  const RecorderState& r = Recorder();
  // Worked out at record time, while the recorder's pack values are those of this call.
  const size_t bytes = ImageBytes(w, h, format, type, r.packRowLength, r.packAlignment);
  Add([=](Player& p) {
    // The replay makes the read as well, but into its own scratch memory; the caller's pointer
    // means nothing by then.
    p.scratch.resize(bytes);
    ::glReadPixels(x, y, w, h, format, type, p.scratch.data());
  });
}

void Tap_glUniform1i(GLint location, GLint v) {
  ::glUniform1i(location, v);
  // The location is the recorded program's. The replayed program may number its uniforms
  // differently, so this and the other uniform closures translate it when they run.
  Add([=](Player& p) { ::glUniform1i(p.Location(location), v); });
}
void Tap_glUniform1f(GLint location, GLfloat x) {
  ::glUniform1f(location, x);
  Add([=](Player& p) { ::glUniform1f(p.Location(location), x); });
}
void Tap_glUniform2f(GLint location, GLfloat x, GLfloat y) {
  ::glUniform2f(location, x, y);
  Add([=](Player& p) { ::glUniform2f(p.Location(location), x, y); });
}
void Tap_glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  ::glUniform4f(location, x, y, z, w);
  Add([=](Player& p) { ::glUniform4f(p.Location(location), x, y, z, w); });
}
void Tap_glUniform4fv(GLint location, GLsizei count, const GLfloat* v) {
  ::glUniform4fv(location, count, v);
  // The count is in vectors, so 3 means 12 floats. A negative count copies none.
  std::vector<float> f = Floats(v, (size_t)std::max(count, 0) * 4);
  Add([location, count, f](Player& p) { ::glUniform4fv(p.Location(location), count, f.data()); });
}
void Tap_glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v) {
  ::glUniformMatrix3fv(location, count, transpose, v);
  // Nine floats for each matrix. They are stored as given, and the transpose flag is passed on
  // with them.
  std::vector<float> f = Floats(v, (size_t)std::max(count, 0) * 9);
  Add([=](Player& p) { ::glUniformMatrix3fv(p.Location(location), count, transpose, f.data()); });
}
void Tap_glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v) {
  ::glUniformMatrix4fv(location, count, transpose, v);
  std::vector<float> f = Floats(v, (size_t)std::max(count, 0) * 16);
  Add([=](Player& p) { ::glUniformMatrix4fv(p.Location(location), count, transpose, f.data()); });
}

// --- shaders and programs: recipes always, calls while recording ---

GLuint Tap_glCreateShader(GLenum type) {
  const GLuint shader = ::glCreateShader(type);
  {
    std::lock_guard<std::mutex> hold(Recipes().lock);
    // Replaces any recipe left under this name, so a reused name does not start with an old
    // source.
    CurrentRecipes().shaders[shader] = ShaderRecipe{type, {}};
  }
  // This tap also runs outside a frame, to keep the recipes, when Add has no frame to write to.
  // The check is needed wherever such a function touches the recorder.
  if (g_glTapOn) {
    Recorder().seen[Player::kShader].insert(shader);
    Add([type, shader](Player& p) {
      p.SetName(Player::kShader, shader, ::glCreateShader(type));
      p.made[Player::kShader].push_back(shader);
    });
  }
  return shader;
}

void Tap_glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
  ::glShaderSource(shader, count, strings, lengths);
  std::string source;
  // Joins the pieces into one string. Null lengths or a negative length mean the piece ends at its
  // terminator: "ab" with length 1 and "cd" with length -1 give "acd".
  for (GLsizei i = 0; i < count; ++i)
    source += lengths && lengths[i] >= 0 ? std::string(strings[i], (size_t)lengths[i]) : std::string(strings[i]);
  {
    std::lock_guard<std::mutex> hold(Recipes().lock);
    CurrentRecipes().shaders[shader].source = source;
  }
  if (g_glTapOn)
    Add([shader, source](Player& p) {
      // glShaderSource takes an array of strings, so it needs the address of a pointer. The null
      // length makes it read up to the terminator.
      const GLchar* text = source.c_str();
      ::glShaderSource(p.Name(Player::kShader, shader), 1, &text, nullptr);
    });
}

void Tap_glCompileShader(GLuint shader) {
  ::glCompileShader(shader);
  Add([shader](Player& p) { ::glCompileShader(p.Name(Player::kShader, shader)); });
}

GLuint Tap_glCreateProgram() {
  const GLuint program = ::glCreateProgram();
  {
    std::lock_guard<std::mutex> hold(Recipes().lock);
    CurrentRecipes().programs[program] = ProgramRecipe{};
  }
  if (g_glTapOn) {
    Recorder().seen[Player::kProgram].insert(program);
    Add([program](Player& p) {
      p.SetName(Player::kProgram, program, ::glCreateProgram());
      p.made[Player::kProgram].push_back(program);
    });
  }
  return program;
}

void Tap_glAttachShader(GLuint program, GLuint shader) {
  ::glAttachShader(program, shader);
  {
    std::lock_guard<std::mutex> hold(Recipes().lock);
    CurrentRecipes().programs[program].attached.insert(shader);
  }
  if (g_glTapOn) {
    // The shader may be older than the frame, so its source must be in the snapshots before the
    // attach is replayed.
    SeeShader(shader);
    Add([program, shader](Player& p) {
      ::glAttachShader(p.Name(Player::kProgram, program), p.Name(Player::kShader, shader));
    });
  }
}

void Tap_glDetachShader(GLuint program, GLuint shader) {
  ::glDetachShader(program, shader);
  {
    std::lock_guard<std::mutex> hold(Recipes().lock);
    CurrentRecipes().programs[program].attached.erase(shader);
  }
  if (g_glTapOn)
    Add([program, shader](Player& p) {
      ::glDetachShader(p.Name(Player::kProgram, program), p.Name(Player::kShader, shader));
    });
}

void Tap_glBindAttribLocation(GLuint program, GLuint index, const GLchar* name) {
  ::glBindAttribLocation(program, index, name);
  std::string n(name);
  {
    std::lock_guard<std::mutex> hold(Recipes().lock);
    auto& attributes = CurrentRecipes().programs[program].attributes;
    // A name has one location: binding "pos" to 0 and then to 2 must leave only the second.
    // Several names may share an index, so only the name is compared.
    std::erase_if(attributes, [&](const auto& a) { return a.second == n; });
    attributes.emplace_back(index, n);
  }
  if (g_glTapOn)
    Add([program, index, n](Player& p) { ::glBindAttribLocation(p.Name(Player::kProgram, program), index, n.c_str()); });
}

void Tap_glLinkProgram(GLuint program) {
  ::glLinkProgram(program);
  {
    std::lock_guard<std::mutex> hold(Recipes().lock);
    ContextRecipes& r = CurrentRecipes();
    ProgramRecipe& recipe = r.programs[program];
    // Copies the sources instead of the shader names, because shaders are often deleted or given
    // new sources after the link, and the program must still be describable then.
    recipe.linkedShaders.clear();
    for (GLuint s : recipe.attached) {
      auto it = r.shaders.find(s);
      if (it != r.shaders.end()) recipe.linkedShaders.push_back({s, it->second.type, it->second.source});
    }
    // From here on, new attribute bindings collect in the other list and stay out of snapshots
    // until the next link.
    recipe.linkedAttributes = recipe.attributes;
  }
  if (g_glTapOn) {
    // Read after the real link, so these are the locations the caller will use in its uniform
    // calls.
    std::vector<std::pair<std::string, GLint>> uniforms;
    for (UniformValue& u : ActiveUniforms(program, false)) uniforms.emplace_back(std::move(u.name), u.location);
    Add([program, uniforms](Player& p) {
      ::glLinkProgram(p.Name(Player::kProgram, program));
      // Must follow the replayed link, and come before any replayed uniform call on this program.
      p.MapLocations(program, uniforms);
    });
  }
}

void Tap_glDeleteShader(GLuint shader) {
  ::glDeleteShader(shader);
  {
    std::lock_guard<std::mutex> hold(Recipes().lock);
    // Removes the recipe under this name only. Programs already linked keep their own copies of
    // the source.
    CurrentRecipes().shaders.erase(shader);
  }
  if (g_glTapOn) {
    Recorder().seen[Player::kShader].erase(shader);
    Add([shader](Player& p) {
      // Does nothing when the replay has no shader for this name; otherwise clears the mapping so
      // that a reused name cannot reach the deleted one.
      if (GLuint made = p.Name(Player::kShader, shader)) ::glDeleteShader(made), p.SetName(Player::kShader, shader, 0);
    });
  }
}

void Tap_glDeleteProgram(GLuint program) {
  ::glDeleteProgram(program);
  {
    std::lock_guard<std::mutex> hold(Recipes().lock);
    CurrentRecipes().programs.erase(program);
  }
  if (g_glTapOn) {
    Recorder().seen[Player::kProgram].erase(program);
    Add([program](Player& p) {
      if (GLuint made = p.Name(Player::kProgram, program)) ::glDeleteProgram(made), p.SetName(Player::kProgram, program, 0);
    });
  }
}

// --- frames ---

void GLRecorderPresented(Device* device) {
  RecorderState& r = Recorder();
  // Presents of other devices neither start nor end a frame. When the recorder is idle, its device
  // is null and matches no real one.
  if (device != r.device) return;
  // There is no frame at the first present after arming, so that one only starts the recording. To
  // record 2 frames takes 3 presents: the first opens frame one, the second closes it and opens
  // frame two, the third closes that and stops.
  if (r.frame) {
    // Off before StartFrame, whose setup and queries must not land in a frame.
    g_glTapOn = false;
    r.done.push_back(std::shared_ptr<const GLFrame>(std::move(r.frame)));
    if (--r.remaining == 0) {
      StopRecording();
      return;
    }
  }
  StartFrame(device);
}

// Ends the recording before the stored device pointer can go stale. Frames already finished can
// still be taken.
void GLRecorderDeviceGone(Device* device) {
  if (Recorder().device == device) StopRecording();
}

}  // namespace kxp::d3d

namespace kxp::d3dtest {

bool RecordGLFrames(IDirect3DDevice8* device, size_t count) {
  using namespace kxp::d3d;
  // Refuses a second recording while one is armed or running. A count of 0 would wrap below zero
  // at the first decrement.
  if (!device || count == 0 || g_glRecorderActive) return false;
  RecorderState& r = Recorder();
  r.device = AsDevice(device);
  r.remaining = count;
  r.frame.reset();
  // Only arms the recorder; g_glTapOn stays off until the device presents, so recording starts at
  // a frame's beginning and not in its middle.
  g_glRecorderActive = true;
  return true;
}

bool IsRecordingGL() { return kxp::d3d::g_glRecorderActive; }

void StopRecordingGL() { kxp::d3d::StopRecording(); }

// Hands the frames over and leaves an empty list, so a second call returns nothing until more are
// finished. It may be called during a recording and then gives only the complete frames.
std::vector<GLFramePtr> TakeGLFrames() { return std::exchange(kxp::d3d::Recorder().done, {}); }

GLFrameSize SizeOf(const GLFrame& frame) {
  // Gives the number of calls, draws and snapshots. Objects made within the frame are not in the
  // last number, as they have no snapshot.
  return {frame.calls.size(), frame.draws,
          frame.textures.size() + frame.buffers.size() + frame.shaders.size() + frame.programs.size() +
              frame.framebuffers.size() + frame.vertexArrays.size()};
}

}  // namespace kxp::d3dtest
