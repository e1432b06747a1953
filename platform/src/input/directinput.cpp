// IDirectInput8A: creates the system keyboard, the system mouse and joystick
// devices, and enumerates them (joysticks are SDL's attached joysticks).
#include <cstdio>
#include <cstring>

#include "input_internal.h"

namespace kxp::input {
namespace {

// Instance GUIDs of joysticks: this base with the SDL instance id in Data1's
// low 16 bits, so a joystick keeps its GUID for as long as it stays plugged in.
constexpr GUID kJoystickBase = {0x4B580000, 0x4A53, 0x11D0, {0x8A, 0x10, 0x00, 0x4B, 0x58, 0x50, 0x4A, 0x53}};
// The low half of the base's Data1 is zero, so adding an id and masking it off are exact
// opposites: id 5 gives 0x4B580005, which masks back to 0x4B580000.
constexpr DWORD kIdMask = 0xFFFF;

// Holds no state of its own: devices and the joystick flag live in the shared State, so several
// instances see the same devices.
class DirectInput final : public com::UnknownOf<IDirectInput8A, IID_IDirectInput8A> {
 public:
  HRESULT STDMETHODCALLTYPE CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) override {
    if (!device) return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (outer) return DIERR_NOAGGREGATION;
    if (HRESULT hr = TakeFailure("CreateDevice"); FAILED(hr)) return hr;
    if (guid == GUID_SysKeyboard) {
      *device = input::CreateDevice(DeviceKind::Keyboard, -1);
    } else if (guid == GUID_SysMouse) {
      *device = input::CreateDevice(DeviceKind::Mouse, -1);
    } else {
      SDL_JoystickID id;
      // Also starts the joystick subsystem when needed, so a joystick GUID kept from earlier works
      // without enumerating first.
      if (!JoystickIdOfGuid(guid, &id)) return DIERR_DEVICENOTREG;
      *device = input::CreateDevice(DeviceKind::Joystick, id);
    }
    // A joystick can vanish between the GUID lookup and its opening, which leaves a null device.
    return *device ? DI_OK : DIERR_DEVICENOTREG;
  }

  // Reports the keyboard, then the mouse, then the joysticks. One record is reused for all of
  // them, so a callback must copy what it wants to keep. DIENUM_STOP ends the whole enumeration
  // and still counts as success.
  HRESULT STDMETHODCALLTYPE EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref,
                                        DWORD) override {
    if (!callback) return DIERR_INVALIDPARAM;
    if (HRESULT hr = TakeFailure("EnumDevices"); FAILED(hr)) return hr;
    DIDEVICEINSTANCEA inst;
    if (Wanted(devType, DI8DEVCLASS_KEYBOARD, DI8DEVTYPE_KEYBOARD)) {
      DescribeDevice(DeviceKind::Keyboard, -1, &inst);
      if (callback(&inst, ref) == DIENUM_STOP) return DI_OK;
    }
    if (Wanted(devType, DI8DEVCLASS_POINTER, DI8DEVTYPE_MOUSE)) {
      DescribeDevice(DeviceKind::Mouse, -1, &inst);
      if (callback(&inst, ref) == DIENUM_STOP) return DI_OK;
    }
    // The subsystem starts only when joysticks are asked for. If it cannot start, they are left
    // out and the call still succeeds.
    if (Wanted(devType, DI8DEVCLASS_GAMECTRL, DI8DEVTYPE_JOYSTICK) && EnsureJoysticks()) {
      // The callback may create devices: take the list first.
      std::vector<SDL_JoystickID> ids;
      // Instance ids are stored rather than indexes, as indexes shift when a joystick is plugged
      // in or removed.
      for (int i = 0; i < SDL_NumJoysticks(); ++i) ids.push_back(SDL_JoystickGetDeviceInstanceID(i));
      for (SDL_JoystickID id : ids) {
        DescribeDevice(DeviceKind::Joystick, id, &inst);
        if (callback(&inst, ref) == DIENUM_STOP) return DI_OK;
      }
    }
    return DI_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDeviceStatus(REFGUID guid) override {
    if (guid == GUID_SysKeyboard || guid == GUID_SysMouse) return DI_OK;
    SDL_JoystickID id;
    return JoystickIdOfGuid(guid, &id) ? DI_OK : DI_NOTATTACHED;
  }
  // There is no control panel to show.
  HRESULT STDMETHODCALLTYPE RunControlPanel(HWND, DWORD) override { return DI_OK; }
  HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE, DWORD version) override {
    return version == 0x0800 ? DI_OK : DIERR_BETADIRECTINPUTVERSION;
  }

 private:
  ~DirectInput() override = default;

  // Whether a device of this class and type is asked for: all, its class,
  // or its own device type.
  static bool Wanted(DWORD asked, DWORD cls, DWORD type) {
    // GET_DIDEVICE_TYPE drops the subtype bits, so a request for one subtype matches the whole
    // type.
    return asked == DI8DEVCLASS_ALL || asked == cls || GET_DIDEVICE_TYPE(asked) == type;
  }
};

}  // namespace

IDirectInput8A* CreateDirectInput() { return new DirectInput; }

bool EnsureJoysticks() {
  State& s = Input();
  // Only success is remembered; after a failed start the next call tries again.
  if (s.joysticksUp) return true;
  // Offscreen windows never have focus; joysticks must report anyway.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    std::fprintf(stderr, "DirectInput: joysticks unavailable: %s\n", SDL_GetError());
    return false;
  }
  s.joysticksUp = true;
  return true;
}

GUID JoystickInstanceGuid(SDL_JoystickID id) {
  GUID g = kJoystickBase;
  g.Data1 |= static_cast<DWORD>(id) & kIdMask;
  return g;
}

bool JoystickIdOfGuid(const GUID& guid, SDL_JoystickID* id) {
  GUID base = guid;
  base.Data1 &= ~kIdMask;
  // The base is compared first, so a foreign GUID is refused without starting the joystick
  // subsystem.
  if (base != kJoystickBase || !EnsureJoysticks()) return false;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    SDL_JoystickID j = SDL_JoystickGetDeviceInstanceID(i);
    // The GUID carries just 16 bits of the id, so the full id comes from SDL's list: an attached
    // id of 0x10002 is found by its low half, 2.
    if (JoystickInstanceGuid(j) == guid) {
      *id = j;
      return true;
    }
  }
  return false;
}

void DescribeDevice(DeviceKind kind, SDL_JoystickID id, DIDEVICEINSTANCEA* out) {
  std::memset(out, 0, sizeof(*out));
  out->dwSize = sizeof(*out);
  // Stays empty for a joystick that is no longer listed or has no name.
  const char* name = "";
  switch (kind) {
    case DeviceKind::Keyboard:
      out->guidInstance = out->guidProduct = GUID_SysKeyboard;
      out->dwDevType = DI8DEVTYPE_KEYBOARD;
      name = "Keyboard";
      break;
    case DeviceKind::Mouse:
      out->guidInstance = out->guidProduct = GUID_SysMouse;
      out->dwDevType = DI8DEVTYPE_MOUSE;
      name = "Mouse";
      break;
    case DeviceKind::Joystick: {
      out->guidInstance = JoystickInstanceGuid(id);
      out->dwDevType = DI8DEVTYPE_JOYSTICK;
      for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
        SDL_JoystickGUID pg = SDL_JoystickGetDeviceGUID(i);
        // The product GUID is SDL's joystick GUID copied byte for byte, which needs equal sizes.
        static_assert(sizeof(pg.data) == sizeof(GUID));
        std::memcpy(&out->guidProduct, pg.data, sizeof(GUID));
        if (const char* n = SDL_JoystickNameForIndex(i)) name = n;
      }
      break;
    }
  }
  // snprintf cuts a long name to fit and still ends it with a zero.
  std::snprintf(out->tszInstanceName, sizeof(out->tszInstanceName), "%s", name);
  std::snprintf(out->tszProductName, sizeof(out->tszProductName), "%s", name);
}

}  // namespace kxp::input
