// The device's vertex and pixel shaders: creation from checked tokens,
// handles, deletion, constants, and vertex shaders from a GLSL body.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "d3d8_internal.h"
#include "kxp/d3d_glsl.h"

namespace kxp::d3d {

namespace {

// Every handle has bit 0 set, and the counter sits above the shift: the first shader gets 0x11,
// the second 0x21. Vertex and pixel shaders share one counter, so a value never names one of each.
constexpr DWORD kHandleBit = 1;
constexpr DWORD kHandleShift = 4;

void Refused(const char* what, const std::string& why) {
  std::fprintf(stderr, "Direct3D: %s refused: %s\n", what, why.c_str());
}

}  // namespace

// Returns a shader object the caller must delete, or 0 on failure. A failed object is deleted
// here, and quiet suppresses only the printed log.
GLuint Device::CompileShader(GLenum type, const std::string& src, bool quiet) {
  MakeCurrent();
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[4096];
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    if (!quiet) std::fprintf(stderr, "Direct3D: shader does not compile:\n%s\n%s\n", log, src.c_str());
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Shared by translated shaders and those supplied as GLSL. The handle is zeroed first and filled
// in only after the text has compiled, so a refused call leaves 0 and uses up no handle number.
HRESULT Device::CreateBodyVertexShader(const DWORD* declaration, std::string body, DWORD usage, DWORD* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = 0;
  auto vs = std::make_unique<VertexShaderObject>();
  if (!ParseDeclaration(declaration, &vs->declaration)) {
    Refused("vertex shader", "bad declaration");
    return D3DERR_INVALIDCALL;
  }
  // Without hardware shaders only software processing runs them.
  if (Profile().vertexShaderVersion < D3DVS_VERSION(1, 0) && !(usage & D3DUSAGE_SOFTWAREPROCESSING))
    return D3DERR_INVALIDCALL;
  vs->body = std::move(body);
  // Compiled now, so a text that does not compile is refused here and not at a draw.
  GLuint gl = CompileShader(GL_VERTEX_SHADER, BuildBodyVertexProgram(vs->body, false));
  if (!gl) return D3DERR_INVALIDCALL;
  // Slot 0 holds the variant built without flat colours. The body is kept beside it, as the full
  // program text can be built again from it.
  vs->glShader[0] = gl;
  *handle = (++shaderCounter_ << kHandleShift) | kHandleBit;
  vertexShaders_[*handle] = std::move(vs);
  return D3D_OK;
}

HRESULT Device::CreateVertexShader(const DWORD* decl, const DWORD* function, DWORD* handle, DWORD usage) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = 0;
  // A declaration without a function (the fixed pipeline fed through a
  // declaration) is not offered: no caller of the engine makes one.
  const size_t length = FunctionLength(function);
  // FunctionLength gives 0 both for a null function and for one without an end token, so the
  // pointer is looked at again to choose the message.
  if (!decl || !length) {
    Refused("vertex shader", function ? "no end token" : "no function");
    return D3DERR_INVALIDCALL;
  }
  std::string body, why;
  if (!TranslateVertexShader(function, length, &body, &why)) {
    Refused("vertex shader", why);
    return D3DERR_INVALIDCALL;
  }
  return CreateBodyVertexShader(decl, std::move(body), usage, handle);
}

// fvf_ holds either a vertex format or a shader handle. DeleteVertexShader does not reset it, so a
// handle may no longer be in the map, and the result is then null.
VertexShaderObject* Device::CurrentVertexShader() const {
  if (!IsShaderHandle(fvf_)) return nullptr;
  auto it = vertexShaders_.find(fvf_);
  return it == vertexShaders_.end() ? nullptr : it->second.get();
}

PixelShaderObject* Device::CurrentPixelShader() const {
  if (!pixelShader_) return nullptr;
  auto it = pixelShaders_.find(pixelShader_);
  return it == pixelShaders_.end() ? nullptr : it->second.get();
}

// An unknown handle is refused with the current shader unchanged. A value that is not a handle is
// stored as a vertex format without further checks.
HRESULT Device::SetVertexShader(DWORD h) {
  counters.stateChanges++;
  if (IsShaderHandle(h)) {
    auto it = vertexShaders_.find(h);
    if (it == vertexShaders_.end()) return D3DERR_INVALIDCALL;
    // Constants of the declaration are loaded each time the shader is set.
    const auto& constants = it->second->declaration.constants;
    // One new version number covers all the registers loaded here. SendShaderConstants compares
    // these stamps to find what a program still lacks.
    if (!constants.empty()) ++vertexConstVersion_;
    for (const auto& c : constants) {
      std::memcpy(vertexConst_[c.first], c.second.data(), 16);
      vertexRegVersion_[c.first] = vertexConstVersion_;
    }
  }
  // This test comes after the constants, so setting the same shader again still reloads them but
  // does not force a new program lookup.
  if (h == fvf_) return D3D_OK;
  fvf_ = h;
  keyDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* h) {
  if (!h) return D3DERR_INVALIDCALL;
  *h = fvf_;
  return D3D_OK;
}

// Removes every linked program built with this shader. One handle can be compared with both key
// fields because vertex and pixel handles never coincide.
void Device::DropShaderPrograms(DWORD handle) {
  MakeCurrent();
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (it->first[kKeyVertexShader] == handle || it->first[kKeyPixelShader] == handle) {
      // program_ points into an entry that programs_ owns, so it is cleared before the erase would
      // leave it dangling.
      if (program_ == it->second.get()) program_ = nullptr;
      glState_.UseProgram(0);  // a later program may be given the deleted one's name
      glDeleteProgram(it->second->id);
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
  keyDirty_ = true;
}

HRESULT Device::DeleteVertexShader(DWORD h) {
  auto it = vertexShaders_.find(h);
  if (it == vertexShaders_.end()) return D3DERR_INVALIDCALL;
  // Programs go first, then the shader objects, and the map entry last, since the loop below still
  // reads the object through it.
  DropShaderPrograms(h);
  for (unsigned int gl : it->second->glShader)
    if (gl) glDeleteShader(gl);
  vertexShaders_.erase(it);
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD r, const void* d, DWORD n) {
  // The count is compared with the room left after r, because r + n could wrap around for a huge
  // n. The test on r comes first and keeps the subtraction from going below zero.
  if (!d || r >= (DWORD)kVertexConstants || n > (DWORD)kVertexConstants - r) return D3DERR_INVALIDCALL;
  std::memcpy(vertexConst_[r], d, n * 16);
  ++vertexConstVersion_;
  // A count of 0 is accepted: the version rises but no register is stamped, so the next upload
  // finds an empty span and sends nothing.
  for (DWORD i = r; i < r + n; ++i) vertexRegVersion_[i] = vertexConstVersion_;
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstant(DWORD r, void* d, DWORD n) {
  if (!d || r >= (DWORD)kVertexConstants || n > (DWORD)kVertexConstants - r) return D3DERR_INVALIDCALL;
  std::memcpy(d, vertexConst_[r], n * 16);
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* function, DWORD* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = 0;
  const size_t length = FunctionLength(function);
  if (!length) {
    Refused("pixel shader", "no function or no end token");
    return D3DERR_INVALIDCALL;
  }
  // A version above the one the adapter reports is refused like a bad token.
  if (function[0] > Profile().pixelShaderVersion || Profile().pixelShaderVersion == 0) return D3DERR_INVALIDCALL;
  auto ps = std::make_unique<PixelShaderObject>();
  std::string why;
  // Only the translation is stored. Unlike a vertex shader, no GL object is compiled at this
  // point.
  if (!TranslatePixelShader(function, length, &ps->code, &why)) {
    Refused("pixel shader", why);
    return D3DERR_INVALIDCALL;
  }
  *handle = (++shaderCounter_ << kHandleShift) | kHandleBit;
  pixelShaders_[*handle] = std::move(ps);
  return D3D_OK;
}

HRESULT Device::SetPixelShader(DWORD h) {
  counters.stateChanges++;
  // Zero means no pixel shader and is accepted without a lookup.
  if (h && !pixelShaders_.count(h)) return D3DERR_INVALIDCALL;
  if (h == pixelShader_) return D3D_OK;
  pixelShader_ = h;
  keyDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(DWORD* h) {
  if (!h) return D3DERR_INVALIDCALL;
  *h = pixelShader_;
  return D3D_OK;
}

HRESULT Device::DeletePixelShader(DWORD h) {
  auto it = pixelShaders_.find(h);
  if (it == pixelShaders_.end()) return D3DERR_INVALIDCALL;
  DropShaderPrograms(h);
  pixelShaders_.erase(it);
  // Unlike the vertex side, the current selection is reset to none. DropShaderPrograms has already
  // marked the key dirty, so the change is picked up.
  if (pixelShader_ == h) pixelShader_ = 0;
  return D3D_OK;
}

HRESULT Device::SetPixelShaderConstant(DWORD r, const void* d, DWORD n) {
  if (!d || r >= (DWORD)kPixelConstants || n > (DWORD)kPixelConstants - r) return D3DERR_INVALIDCALL;
  std::memcpy(pixelConst_[r], d, n * 16);
  // Pixel registers have no stamps of their own. One version covers the bank, and a change to any
  // register sends all of them again.
  ++pixelConstVersion_;
  return D3D_OK;
}

HRESULT Device::GetPixelShaderConstant(DWORD r, void* d, DWORD n) {
  if (!d || r >= (DWORD)kPixelConstants || n > (DWORD)kPixelConstants - r) return D3DERR_INVALIDCALL;
  std::memcpy(d, pixelConst_[r], n * 16);
  return D3D_OK;
}

// Makes no context current itself, so the caller must have done so. Linked programs in programs_
// are not touched.
void Device::FreeShaderObjects() {
  for (auto& v : vertexShaders_)
    for (unsigned int gl : v.second->glShader)
      if (gl) glDeleteShader(gl);
  vertexShaders_.clear();
  pixelShaders_.clear();
}

// --- programs ---

void Device::UseProgram(Program* p) { glState_.UseProgram(p->id); }

// glUniform4fv writes to the program in use, so p must be bound before this call. A negative
// location means the program has no such uniform, and that bank is skipped.
void Device::SendShaderConstants(Program* p) {
  if (p->uVertexConst >= 0 && p->sentVertexConst != vertexConstVersion_) {
    // Only the span of registers changed since this program last had them
    // (a program never sent any takes all); array elements have consecutive
    // locations.
    int lo = kVertexConstants, hi = -1;
    // The mark for a program never sent any needs its own test, as no version is greater than it.
    // If registers 3 and 7 changed, lo is 3 and hi is 7, and five registers go out, the unchanged
    // ones between them included.
    for (int i = 0; i < kVertexConstants; ++i)
      if (p->sentVertexConst == ~0ull || vertexRegVersion_[i] > p->sentVertexConst) lo = std::min(lo, i), hi = i;
    if (hi >= lo) glUniform4fv(p->uVertexConst + lo, hi - lo + 1, &vertexConst_[lo][0]);
    p->sentVertexConst = vertexConstVersion_;
  }
  if (p->uPixelConst >= 0 && p->sentPixelConst != pixelConstVersion_) {
    glUniform4fv(p->uPixelConst, kPixelConstants, &pixelConst_[0][0]);
    p->sentPixelConst = pixelConstVersion_;
  }
}

}  // namespace kxp::d3d

// The text must define kxShaderMain and may use the names that BuildBodyVertexProgram declares.
// Usage is passed as 0, so the call fails on a profile without hardware vertex shaders.
HRESULT kxp::CreateGlslVertexShader(IDirect3DDevice8* device, const DWORD* declaration, const char* glsl,
                                    DWORD* handle) {
  if (handle) *handle = 0;
  if (!device || !glsl) return D3DERR_INVALIDCALL;
  return kxp::d3d::AsDevice(device)->CreateBodyVertexShader(declaration, glsl, 0, handle);
}
