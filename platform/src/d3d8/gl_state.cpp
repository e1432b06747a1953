// The shadow of the OpenGL state on a device's context: each call sends its
// state only when it differs from what OpenGL was last given.
#include "d3d8_internal.h"

namespace kxp::d3d {

namespace {

// Records v in slot; true when it differs from what the slot held (or the
// slot held nothing known), i.e. when OpenGL must be told.
template <class T>
bool Changed(std::optional<T>& slot, const T& v) {
  // An empty slot never matches, so the first call after a Forget or a delete is always sent.
  // Setting a viewport of 0, 0, 640, 480 twice sends it once.
  if (slot && *slot == v) return false;
  // The slot is filled before the caller makes its OpenGL call, so a caller that gets true must go
  // on to send the value.
  slot = v;
  return true;
}

// Enable indexes this table with a Cap, so the order must follow that enum. An enumerator added
// without an entry here would compile and give 0 to glEnable.
constexpr GLenum kCapEnums[GLState::kCapCount] = {
    GL_SCISSOR_TEST, GL_DEPTH_TEST,       GL_STENCIL_TEST,     GL_BLEND,            GL_CULL_FACE,
    GL_POLYGON_OFFSET_FILL, GL_DITHER,    GL_CLIP_DISTANCE0,   GL_CLIP_DISTANCE0 + 1, GL_CLIP_DISTANCE0 + 2,
    GL_CLIP_DISTANCE0 + 3, GL_CLIP_DISTANCE0 + 4, GL_CLIP_DISTANCE0 + 5,
};

}  // namespace

// Empties every slot, so that each setter sends its state again on its next call. Needed whenever
// something else may have changed the context behind this shadow.
void GLState::Forget() {
  // The call count goes on across the reset. The epoch moves ahead instead of restarting, so a
  // value saved earlier cannot match by chance.
  const uint64_t calls = calls_, epoch = vertexEpoch_;
  *this = GLState{};
  calls_ = calls;
  vertexEpoch_ = epoch + 1;
}

void GLState::Enable(Cap cap, bool on) {
  if (!Changed(caps_[cap], on)) return;
  ++calls_;
  if (on)
    glEnable(kCapEnums[cap]);
  else
    glDisable(kCapEnums[cap]);
}

void GLState::Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  if (Changed(viewport_, std::array<GLint, 4>{x, y, w, h})) ++calls_, glViewport(x, y, w, h);
}

void GLState::Scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  if (Changed(scissor_, std::array<GLint, 4>{x, y, w, h})) ++calls_, glScissor(x, y, w, h);
}

void GLState::DepthRange(float n, float f) {
  if (Changed(depthRange_, std::array<float, 2>{n, f})) ++calls_, glDepthRange(n, f);
}

void GLState::DepthFunc(GLenum f) {
  if (Changed(depthFunc_, f)) ++calls_, glDepthFunc(f);
}

void GLState::DepthMask(bool on) {
  if (Changed(depthMask_, on)) ++calls_, glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GLState::StencilFunc(GLenum f, GLint ref, GLuint mask) {
  // The reference is stored as unsigned only so that one array holds all three; -1 and 0xFFFFFFFF
  // share a pattern, but OpenGL gets the signed value.
  if (Changed(stencilFunc_, std::array<GLuint, 3>{f, (GLuint)ref, mask})) ++calls_, glStencilFunc(f, ref, mask);
}

void GLState::StencilOp(GLenum fail, GLenum zfail, GLenum pass) {
  if (Changed(stencilOp_, std::array<GLenum, 3>{fail, zfail, pass})) ++calls_, glStencilOp(fail, zfail, pass);
}

void GLState::StencilMask(GLuint mask) {
  if (Changed(stencilMask_, mask)) ++calls_, glStencilMask(mask);
}

void GLState::BlendFunc(GLenum src, GLenum dst) {
  if (Changed(blendFunc_, std::array<GLenum, 2>{src, dst})) ++calls_, glBlendFunc(src, dst);
}

void GLState::BlendEquation(GLenum eq) {
  if (Changed(blendEquation_, eq)) ++calls_, glBlendEquation(eq);
}

void GLState::FrontFace(GLenum f) {
  if (Changed(frontFace_, f)) ++calls_, glFrontFace(f);
}

void GLState::CullFace(GLenum f) {
  if (Changed(cullFace_, f)) ++calls_, glCullFace(f);
}

void GLState::PolygonMode(GLenum m) {
  if (Changed(polygonMode_, m)) ++calls_, glPolygonMode(GL_FRONT_AND_BACK, m);
}

void GLState::ColorMask(bool r, bool g, bool b, bool a) {
  if (Changed(colorMask_, std::array<bool, 4>{r, g, b, a})) ++calls_, glColorMask(r, g, b, a);
}

void GLState::PolygonOffset(float factor, float units) {
  if (Changed(polygonOffset_, std::array<float, 2>{factor, units})) ++calls_, glPolygonOffset(factor, units);
}

void GLState::PointSize(float s) {
  if (Changed(pointSize_, s)) ++calls_, glPointSize(s);
}

void GLState::ClearColor(const float c[4]) {
  if (Changed(clearColor_, std::array<float, 4>{c[0], c[1], c[2], c[3]})) ++calls_, glClearColor(c[0], c[1], c[2], c[3]);
}

void GLState::ClearDepth(double d) {
  if (Changed(clearDepth_, d)) ++calls_, glClearDepth(d);
}

void GLState::ClearStencil(GLint s) {
  if (Changed(clearStencil_, s)) ++calls_, glClearStencil(s);
}

void GLState::UseProgram(GLuint program) {
  if (Changed(program_, program)) ++calls_, glUseProgram(program);
}

void GLState::ActiveTexture(GLuint unit) {
  // The unit is a plain index: 2 selects GL_TEXTURE0 + 2.
  if (Changed(activeUnit_, unit)) ++calls_, glActiveTexture(GL_TEXTURE0 + unit);
}

void GLState::BindTexture(GLuint unit, GLenum target, GLuint texture) {
  if (unit >= kUnits) return;
  // OpenGL keeps a separate binding for each target of a unit, so a 2D and a cube texture can both
  // be bound on unit 0. Any target other than the cube map uses the 2D slot.
  auto& slot = target == GL_TEXTURE_CUBE_MAP ? cubeTextures_[unit] : textures2D_[unit];
  // Returns before the unit is made active. Code that goes on to edit the texture must therefore
  // use BindTextureForEdit, or its edit could reach the texture of another unit.
  if (slot && *slot == texture) return;
  ActiveTexture(unit);
  slot = texture;
  ++calls_;
  glBindTexture(target, texture);
}

void GLState::BindTextureForEdit(GLenum target, GLuint texture) {
  // Edits use whichever unit is active, which saves a switch; unit 0 is chosen only when the
  // active one is unknown. The binding this displaces is recorded, so a later BindTexture for
  // drawing puts the right texture back.
  if (!activeUnit_) ActiveTexture(0);
  BindTexture(*activeUnit_, target, texture);
}

void GLState::BindFramebuffer(GLenum target, GLuint fbo) {
  // GL_FRAMEBUFFER sets both bindings. With read at 5 and draw at 7, binding 5 to GL_FRAMEBUFFER
  // is sent, since draw differs, and both slots then hold 5.
  const bool read = target != GL_DRAW_FRAMEBUFFER, draw = target != GL_READ_FRAMEBUFFER;
  if ((!read || (readFramebuffer_ && *readFramebuffer_ == fbo)) &&
      (!draw || (drawFramebuffer_ && *drawFramebuffer_ == fbo)))
    return;
  if (read) readFramebuffer_ = fbo;
  if (draw) drawFramebuffer_ = fbo;
  ++calls_;
  glBindFramebuffer(target, fbo);
}

void GLState::BindVertexArray(GLuint vao) {
  // The array buffer slot survives the switch below, because that binding belongs to the context
  // and not to the vertex array.
  if (!Changed(vertexArray_, vao)) return;
  ++calls_;
  glBindVertexArray(vao);
  // The element buffer and the arrays belong to the vertex array object.
  elementBuffer_.reset();
  for (auto& a : attributes_) a = AttributeSlot{};
  ++vertexEpoch_;
}

void GLState::BindBuffer(GLenum target, GLuint buffer) {
  // The element binding is part of the bound vertex array, so bind that first. Every target but
  // the element one shares the array buffer slot.
  auto& slot = target == GL_ELEMENT_ARRAY_BUFFER ? elementBuffer_ : arrayBuffer_;
  if (Changed(slot, buffer)) ++calls_, glBindBuffer(target, buffer);
}

void GLState::AttributePointer(GLuint index, const Attribute& a) {
  if (index >= kAttributes) return;
  AttributeSlot& s = attributes_[index];
  // Unknown counts as not enabled, so the array is enabled unless it is known to be on.
  if (!s.enabled || !*s.enabled) {
    s.enabled = true;
    ++calls_;
    glEnableVertexAttribArray(index);
  }
  if (!Changed(s.pointer, a)) return;
  // glVertexAttribPointer takes the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
  // the bind must come first. The offset then counts bytes into that buffer.
  BindBuffer(GL_ARRAY_BUFFER, a.buffer);
  ++calls_;
  glVertexAttribPointer(index, a.size, a.type, a.normalized ? GL_TRUE : GL_FALSE, a.stride,
                        reinterpret_cast<const void*>(a.offset));
}

void GLState::AttributeConstant(GLuint index, float x, float y, float z, float w) {
  if (index >= kAttributes) return;
  AttributeSlot& s = attributes_[index];
  // A disabled array makes the shader read the constant. The pointer slot is left alone, so going
  // back to the same pointer costs only the enable.
  if (!s.enabled || *s.enabled) {
    s.enabled = false;
    ++calls_;
    glDisableVertexAttribArray(index);
  }
  if (Changed(s.constant, std::array<float, 4>{x, y, z, w})) ++calls_, glVertexAttrib4f(index, x, y, z, w);
}

void GLState::TextureDeleted(GLuint texture) {
  // OpenGL unbinds a deleted texture, and a later texture may get its name.
  for (auto* units : {&textures2D_, &cubeTextures_})
    for (auto& t : *units)
      if (t && *t == texture) t.reset();
}

void GLState::BufferDeleted(GLuint buffer) {
  if (arrayBuffer_ && *arrayBuffer_ == buffer) arrayBuffer_.reset();
  if (elementBuffer_ && *elementBuffer_ == buffer) elementBuffer_.reset();
  // A new buffer may get the deleted name. Without this reset an equal-looking pointer would be
  // skipped and the attribute would still refer to the old storage.
  for (auto& a : attributes_)
    if (a.pointer && a.pointer->buffer == buffer) a.pointer.reset();
  ++vertexEpoch_;
}

void GLState::FramebufferDeleted(GLuint fbo) {
  // The slot becomes unknown instead of 0, so the next bind is sent even if it asks for
  // framebuffer 0.
  if (readFramebuffer_ && *readFramebuffer_ == fbo) readFramebuffer_.reset();
  if (drawFramebuffer_ && *drawFramebuffer_ == fbo) drawFramebuffer_.reset();
}

void GLState::ProgramDeleted(GLuint program) {
  // OpenGL keeps a deleted program alive while it is in use. Forgetting it makes the next
  // UseProgram reach OpenGL, also when a new program has the same name.
  if (program_ && *program_ == program) program_.reset();
}

}  // namespace kxp::d3d
