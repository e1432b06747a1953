// The runtime's objects: the runtime owns its contexts, a context its
// programs, a program its parameters and its device vertex shader.
#include <algorithm>
#include <cstring>

#include "cg_internal.h"

// A parameter of a program: its constant registers.
class cgBindIter {
 public:
  std::string name;
  // The parameter covers registers first to first + count - 1, and the setters clamp their writes
  // to that range.
  int first = 0;
  int count = 0;
};

struct cgProgramContainer::State {
  IDirect3DDevice8* device = nullptr;
  // Loading compares this pointer to recognise a program the context already holds.
  std::shared_ptr<const kxp::cg::Program> program;
  // 0 means there is no device shader, and SetShaderActive then refuses.
  DWORD handle = 0;
  // Filled once when the program is created and not resized later, so the pointers from
  // GetParameterBindByName last as long as the program.
  std::vector<cgBindIter> parameters;
};

struct cgContextContainer::State {
  IDirect3DDevice8* device = nullptr;
  // Cleared at the start of each load, so it describes the latest one only.
  std::string listing;
  // Owned here: callers get plain pointers that die with the context.
  std::vector<cgProgramContainer*> programs;
};

struct cgDirect3D::State {
  std::vector<cgContextContainer*> contexts;
};

namespace {

constexpr int kFloatsPerRegister = 4;
constexpr int kMatrixRows = 4;

}  // namespace

// --- Program ---

cgProgramContainer::~cgProgramContainer() { delete state_; }

// The match is exact and case-sensitive. A null or unknown name gives null, which both setters
// answer with D3DERR_INVALIDCALL.
cgBindIter* cgProgramContainer::GetParameterBindByName(const char* name) {
  if (!name) return nullptr;
  for (cgBindIter& p : state_->parameters)
    if (p.name == name) return &p;
  return nullptr;
}

HRESULT cgProgramContainer::SetShaderConstant(cgBindIter* parameter, const float* values, int count) {
  if (!parameter || !values || count <= 0) return D3DERR_INVALIDCALL;
  // Rounds the floats up to whole registers, then cuts to the parameter's size. Five floats need
  // (5 + 3) / 4 = 2 registers; if the parameter has only one, the fifth float is dropped.
  const int registers = std::min((count + kFloatsPerRegister - 1) / kFloatsPerRegister, parameter->count);
  // The device reads four floats for each register, which may be more than the caller passed. Five
  // floats over two registers are sent as those five and three zeros.
  std::vector<float> padded(size_t(registers) * kFloatsPerRegister, 0.0f);
  std::memcpy(padded.data(), values, sizeof(float) * size_t(std::min(count, registers * kFloatsPerRegister)));
  return state_->device->SetVertexShaderConstant(DWORD(parameter->first), padded.data(), DWORD(registers));
}

// There is no float count to check, so the caller must supply four floats for each register
// written, 16 for a full matrix. A parameter of three registers takes the first 12. The floats go
// in the order they are stored, without transposing.
HRESULT cgProgramContainer::SetShaderConstantMatrix(cgBindIter* parameter, const float* matrix) {
  if (!parameter || !matrix) return D3DERR_INVALIDCALL;
  const int registers = std::min(kMatrixRows, parameter->count);
  return state_->device->SetVertexShaderConstant(DWORD(parameter->first), matrix, DWORD(registers));
}

HRESULT cgProgramContainer::SetShaderActive() {
  if (!state_->handle) return D3DERR_INVALIDCALL;
  return state_->device->SetVertexShader(state_->handle);
}

DWORD cgProgramContainer::GetProgramHandle() const { return state_->handle; }

// --- Context ---

cgContextContainer::cgContextContainer(IDirect3DDevice8* device) : state_(new State) { state_->device = device; }

cgContextContainer::~cgContextContainer() {
  for (cgProgramContainer* p : state_->programs) delete p;
  delete state_;
}

cgProgramContainer* cgContextContainer::LoadCGProgramFromMemory(const char* source, const char* name,
                                                                cgProfileType profile,
                                                                const cgVertexAttribute* attributes,
                                                                const char** args) {
  const std::string program = name && name[0] ? name : "program";
  state_->listing.clear();
  if (profile != cgDX8VertexProfile) {
    state_->listing = kxp::cg::ListingLine(program, 0, "only the vertex profile is available");
    return nullptr;
  }
  // Only the first entry is looked at: a null list or one that starts with null passes.
  if (args && args[0]) {
    state_->listing = kxp::cg::ListingLine(program, 0, std::string("unknown compiler argument '") + args[0] + "'");
    return nullptr;
  }
  if (!source) {
    state_->listing = kxp::cg::ListingLine(program, 0, "no source");
    return nullptr;
  }
  std::shared_ptr<const kxp::cg::Program> compiled = kxp::cg::CompileProgram(source, name, attributes);
  if (!compiled->ok) {
    state_->listing = compiled->listing;
    return nullptr;
  }
  // Compares addresses, not contents: the container is reused only when CompileProgram returns the
  // very same Program. Both loads then give the caller the same pointer.
  auto same = std::find_if(state_->programs.begin(), state_->programs.end(),
                           [&](cgProgramContainer* p) { return p->state_->program == compiled; });
  cgProgramContainer* p = same != state_->programs.end() ? *same : nullptr;
  if (!p) {
    p = new cgProgramContainer;
    p->state_ = new cgProgramContainer::State;
    p->state_->device = state_->device;
    p->state_->program = compiled;
    for (const kxp::cg::Parameter& parameter : compiled->parameters)
      p->state_->parameters.push_back({parameter.name, parameter.first, parameter.count});
    state_->programs.push_back(p);
  }
  // Loaded again: the device shader is made anew (the device may have lost it).
  if (p->state_->handle) state_->device->DeleteVertexShader(p->state_->handle);
  // Cleared before the new shader is made, so the deleted handle cannot be used again if the
  // device refuses.
  p->state_->handle = 0;
  const HRESULT hr = kxp::cg::CreateDeviceShader(state_->device, *compiled, &p->state_->handle);
  // The container stays in programs after a refusal, so a later load of the same Program can try
  // again with it.
  if (FAILED(hr)) {
    state_->listing = kxp::cg::ListingLine(program, 0, "the device refused the program's vertex shader");
    return nullptr;
  }
  return p;
}

// The pointer leads into the stored listing, so it holds only until the next load or the end of
// the context.
const char* cgContextContainer::GetLastListing() const { return state_->listing.c_str(); }

// --- Runtime ---

cgDirect3D::cgDirect3D() : state_(new State) {}

// Deleting a context deletes its programs too, so no pointer handed out by this runtime survives
// it.
cgDirect3D::~cgDirect3D() {
  for (cgContextContainer* c : state_->contexts) delete c;
  delete state_;
}

// The runtime keeps ownership, so callers must not delete the context. A null device gives null.
cgContextContainer* cgDirect3D::CreateContextContainer(IDirect3DDevice8* device) {
  if (!device) return nullptr;
  auto* c = new cgContextContainer(device);
  state_->contexts.push_back(c);
  return c;
}
