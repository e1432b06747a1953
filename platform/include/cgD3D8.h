// The Cg runtime for Direct3D 8: one runtime object, a context per device,
// vertex programs compiled from Cg source into ordinary device shaders.
#pragma once

#include "d3d8.h"

// The profile a program is compiled for.
enum cgProfileType {
  cgDX8VertexProfile = 1,  // vs.1.1: 96 constant registers, 16 inputs
  cgDX8PixelProfile = 2,   // not available: loading a pixel program fails
};

// One vertex input of a program: its element count (four-byte elements: a
// packed colour is one), the name the program's input carries (or its
// semantic) and the stream it comes from. A list ends at nElements == 0.
struct cgVertexAttribute {
  int nElements;
  const char* name;
  int streamIdx;
};

// A program parameter found by name; owned by its program.
class cgBindIter;

// A compiled program and its device vertex shader; owned by its context.
class cgProgramContainer {
 public:
  // The parameter of that name (exact case), or null.
  cgBindIter* GetParameterBindByName(const char* name);
  // Sets a parameter from count floats (four to a constant register, at most
  // the parameter's registers). D3DERR_INVALIDCALL for a null parameter or
  // values, the device's result otherwise.
  HRESULT SetShaderConstant(cgBindIter* parameter, const float* values, int count);
  // Sets a matrix parameter from sixteen floats, one row per register.
  HRESULT SetShaderConstantMatrix(cgBindIter* parameter, const float* matrix);
  // Makes the program's device vertex shader current on its device.
  HRESULT SetShaderActive();
  // The device vertex shader's handle (0 when none could be created).
  DWORD GetProgramHandle() const;

 private:
  friend class cgContextContainer;
  cgProgramContainer() = default;
  ~cgProgramContainer();
  struct State;
  State* state_ = nullptr;
};

// The programs of one device.
class cgContextContainer {
 public:
  // Compiles source (entry function "main") for the profile, matching its
  // inputs to the attributes; args must be null (no compiler arguments are
  // understood). Null on failure, with the reason in the last listing.
  // Loading the same source and attributes again gives the same program,
  // with its device shader made again (after a device reset).
  cgProgramContainer* LoadCGProgramFromMemory(const char* source, const char* name, cgProfileType profile,
                                              const cgVertexAttribute* attributes, const char** args);
  // The last load's compiler listing; "" after a success, never null.
  const char* GetLastListing() const;

 private:
  friend class cgDirect3D;
  explicit cgContextContainer(IDirect3DDevice8* device);
  ~cgContextContainer();
  struct State;
  State* state_ = nullptr;
};

// The runtime; frees its contexts (and their programs) when destroyed. A
// context never outlives the runtime, and destroying it leaves the device
// alone (device shaders die with their device).
class cgDirect3D {
 public:
  cgDirect3D();
  ~cgDirect3D();
  cgDirect3D(const cgDirect3D&) = delete;
  cgDirect3D& operator=(const cgDirect3D&) = delete;
  // A new context on the device; null for a null device.
  cgContextContainer* CreateContextContainer(IDirect3DDevice8* device);

 private:
  struct State;
  State* state_ = nullptr;
};
