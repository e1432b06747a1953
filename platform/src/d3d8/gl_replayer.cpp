// Plays recorded OpenGL frames (gl_frame.h) on the current context: the
// objects a frame found are made again from their kept contents, then its
// calls run through a player that gives them this context's names.
#include <algorithm>

#include "gl_frame.h"

namespace kxp::d3dtest {

using kxp::d3d::Player;

// Remakes a recorded frame's OpenGL objects on the current context and runs its calls again as
// often as asked. Prepare frees what an earlier frame left, then builds textures, buffers,
// shaders, programs and framebuffers from the snapshots, while the player maps each recorded name
// to the new one. Play first deletes what the previous run created, then runs the calls in order
// against that map. ReadPresented reads the picture that the calls marked as presented, so it has
// nothing to give before a Play reaches that point. The context that Prepare used must be current
// for the other steps and for the destructor, since all of them use names made there.
struct GLReplayer::State {
  GLFramePtr frame;
  Player player;
};

namespace {

// Sets one uniform of the program in use, so the caller must have called glUseProgram first. The
// recorded type decides whether the floats or the ints are read, and that vector must hold all the
// components of the type. Matrices are passed untransposed, thus column by column.
void SetUniform(const kxp::d3d::UniformValue& u, GLint location) {
  const float* f = u.floats.data();
  const GLint* i = u.ints.data();
  switch (u.type) {
    case GL_FLOAT: ::glUniform1fv(location, 1, f); break;
    case GL_FLOAT_VEC2: ::glUniform2fv(location, 1, f); break;
    case GL_FLOAT_VEC3: ::glUniform3fv(location, 1, f); break;
    case GL_FLOAT_VEC4: ::glUniform4fv(location, 1, f); break;
    case GL_FLOAT_MAT2: ::glUniformMatrix2fv(location, 1, GL_FALSE, f); break;
    case GL_FLOAT_MAT3: ::glUniformMatrix3fv(location, 1, GL_FALSE, f); break;
    case GL_FLOAT_MAT4: ::glUniformMatrix4fv(location, 1, GL_FALSE, f); break;
    case GL_INT_VEC2: case GL_BOOL_VEC2: ::glUniform2iv(location, 1, i); break;
    case GL_INT_VEC3: case GL_BOOL_VEC3: ::glUniform3iv(location, 1, i); break;
    case GL_INT_VEC4: case GL_BOOL_VEC4: ::glUniform4iv(location, 1, i); break;
    default:
      if (!u.ints.empty()) ::glUniform1iv(location, 1, i);  // int, bool, samplers
  }
}

// Everything a play or a preparation made goes.
void FreeAll(Player& p) {
  // Walks every name the player maps, both those from MakeObjects and those from a play. The comma
  // keeps the delete and the reset under one test, so an entry already at zero is left alone and a
  // second FreeAll deletes nothing.
  for (GLuint& n : p.names[Player::kTexture]) if (n) ::glDeleteTextures(1, &n), n = 0;
  for (GLuint& n : p.names[Player::kBuffer]) if (n) ::glDeleteBuffers(1, &n), n = 0;
  for (GLuint& n : p.names[Player::kFramebuffer]) if (n) ::glDeleteFramebuffers(1, &n), n = 0;
  for (GLuint& n : p.names[Player::kVertexArray]) if (n) ::glDeleteVertexArrays(1, &n), n = 0;
  for (GLuint& n : p.names[Player::kShader]) if (n) ::glDeleteShader(n), n = 0;
  for (GLuint& n : p.names[Player::kProgram]) if (n) ::glDeleteProgram(n), n = 0;
  for (auto& m : p.made) m.clear();
  p.locations.clear();
}

// What the previous play made that its frame did not delete.
void FreeMadeInPlay(Player& p) {
  // The made lists hold recorded names, which p.Name turns into this context's. A zero means
  // nothing is mapped any more, and the delete is skipped.
  for (GLuint r : p.made[Player::kTexture]) if (GLuint n = p.Name(Player::kTexture, r)) ::glDeleteTextures(1, &n);
  for (GLuint r : p.made[Player::kBuffer]) if (GLuint n = p.Name(Player::kBuffer, r)) ::glDeleteBuffers(1, &n);
  for (GLuint r : p.made[Player::kFramebuffer])
    if (GLuint n = p.Name(Player::kFramebuffer, r)) ::glDeleteFramebuffers(1, &n);
  for (GLuint r : p.made[Player::kVertexArray])
    if (GLuint n = p.Name(Player::kVertexArray, r)) ::glDeleteVertexArrays(1, &n);
  for (GLuint r : p.made[Player::kShader]) if (GLuint n = p.Name(Player::kShader, r)) ::glDeleteShader(n);
  for (GLuint r : p.made[Player::kProgram]) if (GLuint n = p.Name(Player::kProgram, r)) ::glDeleteProgram(n);
  // The mappings are cleared only after the deletes above, which still needed them. Names that
  // MakeObjects mapped are not in these lists and stay for the next play.
  for (int k = 0; k < Player::kKinds; ++k) {
    for (GLuint r : p.made[k]) p.SetName((Player::Kind)k, r, 0);
    p.made[k].clear();
  }
}

// The compile status is not queried here; the shader's name is returned either way.
GLuint CompileShader(GLenum type, const std::string& source) {
  const GLuint s = ::glCreateShader(type);
  const GLchar* text = source.c_str();
  ::glShaderSource(s, 1, &text, nullptr);
  ::glCompileShader(s);
  return s;
}

void MakeObjects(const GLFrame& f, Player& p) {
  ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  ::glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // The texels are handed over as rows without padding, hence the unpack settings above. With the
  // default alignment of 4, a row of three 16-bit texels (6 bytes) would be read as 8 bytes and
  // each later row would slip.
  for (const kxp::d3d::TextureSnapshot& t : f.textures) {
    GLuint name = 0;
    ::glGenTextures(1, &name);
    ::glBindTexture(t.target, name);
    for (const kxp::d3d::TextureImage& i : t.images)
      ::glTexImage2D(i.target, i.level, i.internal, i.width, i.height, 0, i.format, i.type, i.texels->data());
    for (const auto& [param, value] : t.params) ::glTexParameteri(t.target, param, value);
    ::glTexParameterfv(t.target, GL_TEXTURE_BORDER_COLOR, t.border);
    ::glBindTexture(t.target, 0);
    p.SetName(Player::kTexture, t.name, name);
  }
  // Every buffer is filled through GL_ARRAY_BUFFER, whatever the frame uses it for: a buffer
  // object is not tied to a target, and binding an element buffer would change the vertex array
  // bound at the time.
  for (const kxp::d3d::BufferSnapshot& b : f.buffers) {
    GLuint name = 0;
    ::glGenBuffers(1, &name);
    ::glBindBuffer(GL_ARRAY_BUFFER, name);
    if (b.bytes) ::glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)b.bytes->size(), b.bytes->data(), b.usage);
    ::glBindBuffer(GL_ARRAY_BUFFER, 0);
    p.SetName(Player::kBuffer, b.name, name);
  }
  // These are the shader objects the frame knows by name. The programs below don't use them but
  // compile their own from the sources kept with each program.
  for (const kxp::d3d::ShaderSnapshot& s : f.shaders) p.SetName(Player::kShader, s.name, CompileShader(s.type, s.source));
  for (const kxp::d3d::ProgramSnapshot& prog : f.programs) {
    const GLuint name = ::glCreateProgram();
    std::vector<GLuint> shaders;
    for (const kxp::d3d::ShaderSnapshot& s : prog.shaders) {
      shaders.push_back(CompileShader(s.type, s.source));
      ::glAttachShader(name, shaders.back());
    }
    // Attribute locations take effect at the next link, so they are bound before glLinkProgram.
    // The recorded calls name attributes by index and need the same indices here.
    for (const auto& [index, attribute] : prog.attributes) ::glBindAttribLocation(name, index, attribute.c_str());
    ::glLinkProgram(name);
    // A linked program no longer needs its shaders. Once detached and deleted they are gone, and
    // they never get an entry in the player.
    for (GLuint s : shaders) ::glDetachShader(name, s), ::glDeleteShader(s);
    p.SetName(Player::kProgram, prog.name, name);
    std::vector<std::pair<std::string, GLint>> locations;
    // This link may give uniforms other locations than the recorded ones, so the player gets pairs
    // of name and old location to map from.
    for (const kxp::d3d::UniformValue& u : prog.uniforms) locations.emplace_back(u.name, u.location);
    p.MapLocations(prog.name, locations);
    ::glUseProgram(name);
    // Location takes only the recorded location, so the player must know which program it belongs
    // to before the loop below asks.
    p.program = prog.name;
    for (const kxp::d3d::UniformValue& u : prog.uniforms) {
      const GLint location = p.Location(u.location);
      // A negative location means this link has no such uniform, and its value is dropped.
      if (location >= 0) SetUniform(u, location);
    }
  }
  ::glUseProgram(0);
  p.program = 0;
  // Framebuffers come after the textures because each attachment looks up the new name of its
  // texture.
  for (const kxp::d3d::FramebufferSnapshot& fb : f.framebuffers) {
    GLuint name = 0;
    ::glGenFramebuffers(1, &name);
    ::glBindFramebuffer(GL_FRAMEBUFFER, name);
    for (const kxp::d3d::FramebufferAttachment& a : fb.attachments)
      ::glFramebufferTexture2D(GL_FRAMEBUFFER, a.point, a.textarget, p.Name(Player::kTexture, a.texture), a.level);
    ::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    p.SetName(Player::kFramebuffer, fb.name, name);
  }
  for (GLuint vao : f.vertexArrays) {
    GLuint name = 0;
    ::glGenVertexArrays(1, &name);
    p.SetName(Player::kVertexArray, vao, name);
  }
}

}  // namespace

GLReplayer::GLReplayer() : state_(std::make_unique<State>()) {}

GLReplayer::~GLReplayer() { FreeAll(state_->player); }

// A null frame is refused before anything is freed, so the previous one can still be played.
bool GLReplayer::Prepare(GLFramePtr frame) {
  if (!frame) return false;
  FreeAll(state_->player);
  // The player is replaced only after FreeAll, which needs its names. The new one also forgets any
  // presented picture.
  state_->player = Player{};
  state_->frame = std::move(frame);
  MakeObjects(*state_->frame, state_->player);
  return true;
}

void GLReplayer::Play() {
  if (!state_->frame) return;
  Player& p = state_->player;
  FreeMadeInPlay(p);
  // This resets only the player's own record of the current program and read framebuffer; no
  // OpenGL call is made here.
  p.program = p.readFramebuffer = 0;
  for (const kxp::d3d::Call& call : state_->frame->calls) call(p);
}

bool GLReplayer::ReadPresented(std::vector<uint32_t>& argb, UINT& width, UINT& height) {
  const Player& p = state_->player;
  if (!p.presented) return false;
  // The rectangle is x, y, width, height. The first row read is the one at y, as OpenGL counts
  // rows.
  const GLint* r = p.presentedRect;
  // The caller's read framebuffer is kept and bound again after the read. The pack settings stay
  // as they are set below.
  GLint before = 0;
  ::glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &before);
  ::glBindFramebuffer(GL_READ_FRAMEBUFFER, p.Name(Player::kFramebuffer, p.presentedFramebuffer));
  std::vector<uint8_t> rgba((size_t)r[2] * (size_t)r[3] * 4);
  ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
  ::glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  ::glReadPixels(r[0], r[1], r[2], r[3], GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  ::glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)before);
  width = (UINT)r[2];
  height = (UINT)r[3];
  argb.resize((size_t)width * height);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint8_t* c = &rgba[i * 4];
    // OpenGL gave the bytes in the order R, G, B, A. The bytes 10 20 30 FF (hex) become
    // 0xFF102030.
    argb[i] = (uint32_t)c[3] << 24 | (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2];
  }
  return true;
}

}  // namespace kxp::d3dtest
