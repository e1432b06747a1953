// The DirectInput components: "dinput8.dll" with its entry point,
// DirectInput8Create, and the three standard data formats; the old
// "DINPUT.DLL" entry point the DirectX version probe looks for.
#include "input_internal.h"
#include "kxp/modules.h"
#include "window/sdl_seam.h"

extern "C" const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS,
                                             sizeof(DIMOUSESTATE), 0, nullptr};
extern "C" const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 256, 0,
                                                nullptr};
extern "C" const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS,
                                                sizeof(DIJOYSTATE), 0, nullptr};

extern "C" HRESULT WINAPI DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN outer) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DIERR_NOAGGREGATION;
  if (version < 0x0800) return DIERR_OLDDIRECTINPUTVERSION;
  if (version > 0x0800) return DIERR_BETADIRECTINPUTVERSION;
  if (iid != IID_IDirectInput8A && iid != IID_IUnknown) return DIERR_NOINTERFACE;
  if (HRESULT hr = kxp::input::TakeFailure("DirectInput8Create"); FAILED(hr)) return hr;
  *out = kxp::input::CreateDirectInput();
  return DI_OK;
}

namespace {

// The old DirectInput entry point only has to exist for the DirectX version
// probe; the input devices come through "dinput8.dll".
HRESULT WINAPI DirectInputCreateA(HINSTANCE, DWORD, void** out, IUnknown*) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

// The keyboard and mouse tables learn of SDL's events from the window
// layer's pump.
void FeedTables(void*, const SDL_Event& e) { kxp::input::Feed(e); }

const bool kRegistered =
    kxp::AddSdlEventListener(&FeedTables, nullptr) &&
    kxp::RegisterModule("dinput8.dll", {{"DirectInput8Create", reinterpret_cast<FARPROC>(&DirectInput8Create)}}) &&
    kxp::RegisterModule("DINPUT.DLL", {{"DirectInputCreateA", reinterpret_cast<FARPROC>(&DirectInputCreateA)}});

}  // namespace
