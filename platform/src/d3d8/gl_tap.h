// The tap on the layer's OpenGL calls: inside namespace kxp::d3d every OpenGL
// function the layer calls is one of these, which hide the library's own. Off,
// each is one test of a flag before the library's call; while the recorder
// (gl_recorder.cpp) records a frame, the call goes through it.
//
// The calls that make shaders and programs always go through the recorder,
// which keeps each program's sources so that a frame may use a program linked
// long before it began. A function the layer starts calling must be added
// here, or the recorded frames lack it. Queries (glGet*) are not recorded.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace kxp::d3d {

// True while a frame is being recorded; written only on the device's thread.
extern bool g_glTapOn;

// KXP_GL_TAP(result, name, (parameters), (arguments)): the recording form
// Tap_<name> (gl_recorder.cpp) and the wrapper that picks it.
#define KXP_GL_TAP(R, name, params, args)                  \
  R Tap_##name params;                                     \
  inline R name params {                                   \
    if (g_glTapOn) [[unlikely]] return Tap_##name args;    \
    return ::name args;                                    \
  }
// The same for the calls the recorder always sees.
#define KXP_GL_KEEP(R, name, params, args) \
  R Tap_##name params;                     \
  inline R name params { return Tap_##name args; }

// --- context state ---
KXP_GL_TAP(void, glEnable, (GLenum cap), (cap))
KXP_GL_TAP(void, glDisable, (GLenum cap), (cap))
KXP_GL_TAP(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
KXP_GL_TAP(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
KXP_GL_TAP(void, glDepthRange, (GLdouble n, GLdouble f), (n, f))
KXP_GL_TAP(void, glDepthFunc, (GLenum f), (f))
KXP_GL_TAP(void, glDepthMask, (GLboolean on), (on))
KXP_GL_TAP(void, glStencilFunc, (GLenum f, GLint ref, GLuint mask), (f, ref, mask))
KXP_GL_TAP(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum pass), (fail, zfail, pass))
KXP_GL_TAP(void, glStencilMask, (GLuint mask), (mask))
KXP_GL_TAP(void, glBlendFunc, (GLenum src, GLenum dst), (src, dst))
KXP_GL_TAP(void, glBlendEquation, (GLenum eq), (eq))
KXP_GL_TAP(void, glFrontFace, (GLenum f), (f))
KXP_GL_TAP(void, glCullFace, (GLenum f), (f))
KXP_GL_TAP(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode))
KXP_GL_TAP(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
KXP_GL_TAP(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))
KXP_GL_TAP(void, glPointSize, (GLfloat s), (s))
KXP_GL_TAP(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
KXP_GL_TAP(void, glClearDepth, (GLdouble d), (d))
KXP_GL_TAP(void, glClearStencil, (GLint s), (s))
KXP_GL_TAP(void, glProvokingVertex, (GLenum mode), (mode))
KXP_GL_TAP(void, glPixelStorei, (GLenum name, GLint value), (name, value))

// --- bindings and vertex arrays ---
KXP_GL_TAP(void, glUseProgram, (GLuint program), (program))
KXP_GL_TAP(void, glActiveTexture, (GLenum unit), (unit))
KXP_GL_TAP(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
KXP_GL_TAP(void, glBindFramebuffer, (GLenum target, GLuint fbo), (target, fbo))
KXP_GL_TAP(void, glBindVertexArray, (GLuint vao), (vao))
KXP_GL_TAP(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
KXP_GL_TAP(void, glEnableVertexAttribArray, (GLuint index), (index))
KXP_GL_TAP(void, glDisableVertexAttribArray, (GLuint index), (index))
KXP_GL_TAP(void, glVertexAttribPointer,
           (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* offset),
           (index, size, type, normalized, stride, offset))
KXP_GL_TAP(void, glVertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w))

// --- objects ---
KXP_GL_TAP(void, glGenTextures, (GLsizei n, GLuint* names), (n, names))
KXP_GL_TAP(void, glGenBuffers, (GLsizei n, GLuint* names), (n, names))
KXP_GL_TAP(void, glGenFramebuffers, (GLsizei n, GLuint* names), (n, names))
KXP_GL_TAP(void, glGenVertexArrays, (GLsizei n, GLuint* names), (n, names))
KXP_GL_TAP(void, glDeleteTextures, (GLsizei n, const GLuint* names), (n, names))
KXP_GL_TAP(void, glDeleteBuffers, (GLsizei n, const GLuint* names), (n, names))
KXP_GL_TAP(void, glDeleteFramebuffers, (GLsizei n, const GLuint* names), (n, names))
KXP_GL_TAP(void, glDeleteVertexArrays, (GLsizei n, const GLuint* names), (n, names))
KXP_GL_TAP(void, glFramebufferTexture2D, (GLenum target, GLenum point, GLenum textarget, GLuint texture, GLint level),
           (target, point, textarget, texture, level))
KXP_GL_TAP(void, glTexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))
KXP_GL_TAP(void, glTexParameterfv, (GLenum target, GLenum name, const GLfloat* values), (target, name, values))
KXP_GL_TAP(void, glTexImage2D,
           (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format, GLenum type,
            const void* pixels),
           (target, level, internal, w, h, border, format, type, pixels))
KXP_GL_TAP(void, glTexSubImage2D,
           (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
            const void* pixels),
           (target, level, x, y, w, h, format, type, pixels))
KXP_GL_TAP(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
           (target, size, data, usage))
KXP_GL_TAP(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),
           (target, offset, size, data))
KXP_GL_TAP(void*, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access),
           (target, offset, length, access))
KXP_GL_TAP(GLboolean, glUnmapBuffer, (GLenum target), (target))

// --- drawing and copies ---
KXP_GL_TAP(void, glClear, (GLbitfield mask), (mask))
KXP_GL_TAP(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
KXP_GL_TAP(void, glDrawElementsBaseVertex,
           (GLenum mode, GLsizei count, GLenum type, const void* offset, GLint baseVertex),
           (mode, count, type, offset, baseVertex))
KXP_GL_TAP(void, glBlitFramebuffer,
           (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1, GLbitfield mask,
            GLenum filter),
           (sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter))
KXP_GL_TAP(void, glReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels),
           (x, y, w, h, format, type, pixels))

// --- uniforms ---
KXP_GL_TAP(void, glUniform1i, (GLint location, GLint v), (location, v))
KXP_GL_TAP(void, glUniform1f, (GLint location, GLfloat x), (location, x))
KXP_GL_TAP(void, glUniform2f, (GLint location, GLfloat x, GLfloat y), (location, x, y))
KXP_GL_TAP(void, glUniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (location, x, y, z, w))
KXP_GL_TAP(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))
KXP_GL_TAP(void, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),
           (location, count, transpose, v))
KXP_GL_TAP(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),
           (location, count, transpose, v))

// --- shaders and programs: always seen ---
KXP_GL_KEEP(GLuint, glCreateShader, (GLenum type), (type))
KXP_GL_KEEP(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths),
            (shader, count, strings, lengths))
KXP_GL_TAP(void, glCompileShader, (GLuint shader), (shader))
KXP_GL_KEEP(GLuint, glCreateProgram, (), ())
KXP_GL_KEEP(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))
KXP_GL_KEEP(void, glDetachShader, (GLuint program, GLuint shader), (program, shader))
KXP_GL_KEEP(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name))
KXP_GL_KEEP(void, glLinkProgram, (GLuint program), (program))
KXP_GL_KEEP(void, glDeleteShader, (GLuint shader), (shader))
KXP_GL_KEEP(void, glDeleteProgram, (GLuint program), (program))

#undef KXP_GL_TAP
#undef KXP_GL_KEEP

// The device presented: ends the frame being recorded and starts the next one
// asked for. Cheap when nothing is asked for.
class Device;
extern bool g_glRecorderActive;
void GLRecorderPresented(Device* device);
inline void GLFramePresented(Device* device) {
  if (g_glRecorderActive) [[unlikely]] GLRecorderPresented(device);
}
// The device is going away: a recording of it stops.
void GLRecorderDeviceGone(Device* device);

}  // namespace kxp::d3d
