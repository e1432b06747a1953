// DirectInput 8 of the platform layer: the interfaces, identifiers, data
// formats, state records, key codes and result codes, and the entry point.
// Keyboard, mouse and joysticks are read through SDL2.
#pragma once

#include <cstddef>

#include "wintypes.h"

#ifndef MAX_PATH
// This sets the length of the name arrays in DIDEVICEINSTANCEA, so an earlier definition with
// another value would change that structure's layout.
#define MAX_PATH 260
#endif

#ifndef DIRECTINPUT_VERSION
// A default that a source file can override by defining the macro before the include. It is the
// value callers pass as the version to DirectInput8Create.
#define DIRECTINPUT_VERSION 0x0800
#endif

// --- identifiers ---

DEFINE_GUID(IID_IDirectInput8A, 0xBF798030, 0x483A, 0x4DA2, 0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00);
DEFINE_GUID(IID_IDirectInputDevice8A, 0x54D41080, 0xDC15, 0x4833, 0xA4, 0x1B, 0x74, 0x8F, 0x73, 0xA3, 0x81, 0x79);
// The mouse and keyboard have fixed instance GUIDs, so they can be passed to CreateDevice without
// enumerating first. They differ just in the last digit of the first field.
DEFINE_GUID(GUID_SysMouse, 0x6F1D2B60, 0xD5A0, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_SysKeyboard, 0x6F1D2B61, 0xD5A0, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
// The object GUIDs from here to GUID_POV say what kind of control an entry of a data format asks
// for, through its pguid.
DEFINE_GUID(GUID_XAxis, 0xA36D02E0, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_YAxis, 0xA36D02E1, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_ZAxis, 0xA36D02E2, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_RxAxis, 0xA36D02F4, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_RyAxis, 0xA36D02F5, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_RzAxis, 0xA36D02E3, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_Slider, 0xA36D02E4, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_Button, 0xA36D02F0, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_Key, 0x55728220, 0xD33C, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_POV, 0xA36D02F2, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);

// --- results ---

#define DI_OK S_OK
// This and the next three names are all S_FALSE, so SUCCEEDED accepts them. Code that cares must
// compare with DI_OK, and what the value means depends on the call that returned it.
#define DI_NOTATTACHED S_FALSE
#define DI_BUFFEROVERFLOW S_FALSE
#define DI_PROPNOEFFECT S_FALSE
#define DI_NOEFFECT S_FALSE
#define DI_POLLEDDEVICE ((HRESULT)0x00000002L)
// Codes starting 0x8007 wrap a Win32 error number in the low 16 bits: 0x047E here is error 1150.
#define DIERR_OLDDIRECTINPUTVERSION ((HRESULT)0x8007047EL)
#define DIERR_BETADIRECTINPUTVERSION ((HRESULT)0x80070481L)
#define DIERR_BADDRIVERVER ((HRESULT)0x80070077L)
#define DIERR_DEVICENOTREG ((HRESULT)0x80040154L)
#define DIERR_NOTFOUND ((HRESULT)0x80070002L)
#define DIERR_OBJECTNOTFOUND ((HRESULT)0x80070002L)
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_NOINTERFACE E_NOINTERFACE
#define DIERR_GENERIC E_FAIL
#define DIERR_OUTOFMEMORY E_OUTOFMEMORY
#define DIERR_UNSUPPORTED E_NOTIMPL
#define DIERR_NOTINITIALIZED ((HRESULT)0x80070015L)
#define DIERR_ALREADYINITIALIZED ((HRESULT)0x800704DFL)
#define DIERR_NOAGGREGATION ((HRESULT)0x80040110L)
// Shares 0x80070005 with DIERR_READONLY and DIERR_HANDLEEXISTS, so the code alone does not tell
// them apart, and naming two of them in one switch would not compile.
#define DIERR_OTHERAPPHASPRIO ((HRESULT)0x80070005L)
// Reported when a device that was acquired has been taken away, for instance by a change of focus.
// The usual answer is to call Acquire again before the next read; DIERR_NOTACQUIRED likewise calls
// for Acquire.
#define DIERR_INPUTLOST ((HRESULT)0x8007001EL)
#define DIERR_ACQUIRED ((HRESULT)0x800700AAL)
#define DIERR_NOTACQUIRED ((HRESULT)0x8007000CL)
#define DIERR_READONLY ((HRESULT)0x80070005L)
#define DIERR_HANDLEEXISTS ((HRESULT)0x80070005L)
#define DIERR_UNPLUGGED ((HRESULT)0x80040209L)
#ifndef E_PENDING
#define E_PENDING ((HRESULT)0x8000000AL)
#endif

// --- creation, enumeration and cooperation ---

#define DISCL_EXCLUSIVE 0x00000001
// A cooperative level joins one of the exclusive pair with one of the foreground and background
// pair: shared background access is 0x2 | 0x8 = 0xA.
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008
#define DISCL_NOWINKEY 0x00000010

// Classes select groups of devices for EnumDevices, whereas the DI8DEVTYPE values below describe a
// single device. The numbers do not overlap except in purpose: a keyboard is class 3 but type
// 0x13.
#define DI8DEVCLASS_ALL 0
#define DI8DEVCLASS_DEVICE 1
#define DI8DEVCLASS_POINTER 2
#define DI8DEVCLASS_KEYBOARD 3
#define DI8DEVCLASS_GAMECTRL 4

#define DI8DEVTYPE_DEVICE 0x11
#define DI8DEVTYPE_MOUSE 0x12
#define DI8DEVTYPE_KEYBOARD 0x13
#define DI8DEVTYPE_JOYSTICK 0x14
#define DI8DEVTYPE_GAMEPAD 0x15
// The low byte of dwDevType holds the type and the next byte a subtype, so the value must be cut
// down before comparing: 0x0214 gives 0x14, a joystick.
#define GET_DIDEVICE_TYPE(t) ((BYTE)(t))

#define DIEDFL_ALLDEVICES 0x00000000
#define DIEDFL_ATTACHEDONLY 0x00000001
// These two are what an enumeration callback returns: 0 ends the walk early, for example once the
// wanted device is found.
#define DIENUM_STOP 0
#define DIENUM_CONTINUE 1

// The caller sets dwSize before GetDeviceInfo. guidInstance identifies one particular device and
// is what CreateDevice takes, while guidProduct is shared by devices of the same model.
typedef struct DIDEVICEINSTANCEA {
  DWORD dwSize;
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType;
  CHAR tszInstanceName[MAX_PATH];
  CHAR tszProductName[MAX_PATH];
  GUID guidFFDriver;
  WORD wUsagePage;
  WORD wUsage;
} DIDEVICEINSTANCEA, *LPDIDEVICEINSTANCEA;
typedef const DIDEVICEINSTANCEA* LPCDIDEVICEINSTANCEA;
typedef BOOL(CALLBACK* LPDIENUMDEVICESCALLBACKA)(LPCDIDEVICEINSTANCEA, LPVOID);

// dwSize is filled in by the caller before GetCapabilities; the other fields are results, with the
// DIDC bits below in dwFlags.
typedef struct DIDEVCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwDevType;
  DWORD dwAxes;
  DWORD dwButtons;
  DWORD dwPOVs;
  DWORD dwFFSamplePeriod;
  DWORD dwFFMinTimeResolution;
  DWORD dwFirmwareRevision;
  DWORD dwHardwareRevision;
  DWORD dwFFDriverVersion;
} DIDEVCAPS, *LPDIDEVCAPS;
#define DIDC_ATTACHED 0x00000001
#define DIDC_POLLEDDEVICE 0x00000002

// --- data formats ---

typedef struct DIOBJECTDATAFORMAT {
  // A null pguid lets an entry match a control of any kind that fits dwType.
  const GUID* pguid;
  // The byte offset in the state record where this control's value is written, such as DIJOFS_X.
  DWORD dwOfs;
  DWORD dwType;
  DWORD dwFlags;
} DIOBJECTDATAFORMAT, *LPDIOBJECTDATAFORMAT;
typedef const DIOBJECTDATAFORMAT* LPCDIOBJECTDATAFORMAT;

typedef struct DIDATAFORMAT {
  // Two sizes here are easily confused: dwSize is that of this structure and dwObjSize that of one
  // DIOBJECTDATAFORMAT entry. The state record's size is dwDataSize, which DirectInput requires to
  // be a multiple of 4.
  DWORD dwSize;
  DWORD dwObjSize;
  DWORD dwFlags;
  DWORD dwDataSize;
  DWORD dwNumObjs;
  LPDIOBJECTDATAFORMAT rgodf;
} DIDATAFORMAT, *LPDIDATAFORMAT;
typedef const DIDATAFORMAT* LPCDIDATAFORMAT;
#define DIDF_ABSAXIS 0x00000001
#define DIDF_RELAXIS 0x00000002

#define DIDFT_ALL 0x00000000
#define DIDFT_RELAXIS 0x00000001
#define DIDFT_ABSAXIS 0x00000002
// The union of the relative and absolute bits (1 | 2), so a test with & catches either kind.
// DIDFT_BUTTON joins 4 and 8 in the same way.
#define DIDFT_AXIS 0x00000003
#define DIDFT_PSHBUTTON 0x00000004
#define DIDFT_TGLBUTTON 0x00000008
#define DIDFT_BUTTON 0x0000000C
#define DIDFT_POV 0x00000010
// Bits 8 to 23 of a type hold the instance number of a control; setting them all accepts any
// instance.
#define DIDFT_ANYINSTANCE 0x00FFFF00
// Marks an entry the device may lack. Without it, SetDataFormat fails when no control matches.
#define DIDFT_OPTIONAL 0x80000000

// The standard formats: SetDataFormat with one of these chooses the state
// record GetDeviceState fills.
extern "C" const DIDATAFORMAT c_dfDIMouse;
// The keyboard record is 256 bytes indexed by DIK code. A key is down when bit 0x80 of its byte is
// set, so test with & 0x80.
extern "C" const DIDATAFORMAT c_dfDIKeyboard;
extern "C" const DIDATAFORMAT c_dfDIJoystick;

// With the standard mouse format the axes are relative: they give movement since the last read,
// not a position, and lZ is the wheel.
typedef struct DIMOUSESTATE {
  LONG lX;
  LONG lY;
  LONG lZ;
  BYTE rgbButtons[4];
} DIMOUSESTATE, *LPDIMOUSESTATE;
// Three 4-byte axes and four button bytes make 16. The check stops the build if a type's width
// changes, which would break the offsets in the data format.
static_assert(sizeof(DIMOUSESTATE) == 16);

typedef struct DIJOYSTATE {
  LONG lX;
  LONG lY;
  LONG lZ;
  LONG lRx;
  LONG lRy;
  LONG lRz;
  LONG rglSlider[2];
  // A hat gives its direction in hundredths of a degree clockwise from up, so right is 9000.
  // Centred is reported as a low word of 0xFFFF, not as 0, which means up.
  DWORD rgdwPOV[4];
  BYTE rgbButtons[32];
} DIJOYSTATE, *LPDIJOYSTATE;
// Eight LONGs for axes and sliders (32), four hats (16) and 32 button bytes add up to 80.
static_assert(sizeof(DIJOYSTATE) == 80);

#define DIMOFS_X offsetof(DIMOUSESTATE, lX)
#define DIMOFS_Y offsetof(DIMOUSESTATE, lY)
#define DIMOFS_Z offsetof(DIMOUSESTATE, lZ)
#define DIMOFS_BUTTON0 (offsetof(DIMOUSESTATE, rgbButtons) + 0)
// The offsets name a control both in a data format and in the dwOfs of buffered events. The
// buttons start after 12 bytes of axes, so this one is 13.
#define DIMOFS_BUTTON1 (offsetof(DIMOUSESTATE, rgbButtons) + 1)
#define DIMOFS_BUTTON2 (offsetof(DIMOUSESTATE, rgbButtons) + 2)
#define DIMOFS_BUTTON3 (offsetof(DIMOUSESTATE, rgbButtons) + 3)

#define DIJOFS_X offsetof(DIJOYSTATE, lX)
#define DIJOFS_Y offsetof(DIJOYSTATE, lY)
#define DIJOFS_Z offsetof(DIJOYSTATE, lZ)
#define DIJOFS_RX offsetof(DIJOYSTATE, lRx)
#define DIJOFS_RY offsetof(DIJOYSTATE, lRy)
#define DIJOFS_RZ offsetof(DIJOYSTATE, lRz)
// The index is scaled by the element size and not checked against the array: slider 1 is at 24 + 4
// = 28, hat 0 at 32 and button 5 at 48 + 5 = 53.
#define DIJOFS_SLIDER(n) (offsetof(DIJOYSTATE, rglSlider) + (n) * sizeof(LONG))
#define DIJOFS_POV(n) (offsetof(DIJOYSTATE, rgdwPOV) + (n) * sizeof(DWORD))
#define DIJOFS_BUTTON(n) (offsetof(DIJOYSTATE, rgbButtons) + (n))

// --- properties ---

typedef struct DIPROPHEADER {
  // dwSize covers the whole property structure and dwHeaderSize just this header: a DIPROPDWORD
  // has 20 and 16.
  DWORD dwSize;
  DWORD dwHeaderSize;
  DWORD dwObj;
  // Decides how dwObj is read: as an offset in the state record, as a control identifier, or, for
  // DIPH_DEVICE, not at all, in which case dwObj is 0.
  DWORD dwHow;
} DIPROPHEADER, *LPDIPROPHEADER;
typedef const DIPROPHEADER* LPCDIPROPHEADER;
#define DIPH_DEVICE 0
#define DIPH_BYOFFSET 1
#define DIPH_BYID 2

typedef struct DIPROPDWORD {
  // The header has to stay first: callers pass its address to SetProperty or GetProperty, and the
  // device casts it back to the full structure that the property calls for.
  DIPROPHEADER diph;
  DWORD dwData;
} DIPROPDWORD, *LPDIPROPDWORD;

typedef struct DIPROPRANGE {
  DIPROPHEADER diph;
  LONG lMin;
  LONG lMax;
} DIPROPRANGE, *LPDIPROPRANGE;
// These extremes stand for a range with no limit on that side rather than for real axis values.
#define DIPROPRANGE_NOMIN ((LONG)0x80000000)
#define DIPROPRANGE_NOMAX ((LONG)0x7FFFFFFF)

// Properties are named by small numbers dressed as GUID references.
#define MAKEDIPROP(prop) (*reinterpret_cast<const GUID*>(prop))
// The reference has the number itself as its address, here 1, and no GUID lies behind it.
// Properties must be told apart by comparing addresses; reading the contents, as a GUID comparison
// does, would access invalid memory.
#define DIPROP_BUFFERSIZE MAKEDIPROP(1)
#define DIPROP_AXISMODE MAKEDIPROP(2)
#define DIPROP_GRANULARITY MAKEDIPROP(3)
#define DIPROP_RANGE MAKEDIPROP(4)
#define DIPROP_DEADZONE MAKEDIPROP(5)
#define DIPROP_SATURATION MAKEDIPROP(6)

// One buffered event: dwOfs says which control changed and dwData gives its new value. uAppData is
// pointer-sized, so the record is 20 bytes in a 32-bit build and 24 in a 64-bit one.
typedef struct DIDEVICEOBJECTDATA {
  DWORD dwOfs;
  DWORD dwData;
  DWORD dwTimeStamp;
  // Orders events across devices. The counter can wrap, so compare two values by the sign of their
  // difference.
  DWORD dwSequence;
  UINT_PTR uAppData;
} DIDEVICEOBJECTDATA, *LPDIDEVICEOBJECTDATA;

// --- key codes ---

#define DIK_ESCAPE 0x01
// Digits 1 to 9 have code digit + 1, but 0 comes after 9 at 0x0B, so a formula needs a special
// case for it.
#define DIK_1 0x02
#define DIK_2 0x03
#define DIK_3 0x04
#define DIK_4 0x05
#define DIK_5 0x06
#define DIK_6 0x07
#define DIK_7 0x08
#define DIK_8 0x09
#define DIK_9 0x0A
#define DIK_0 0x0B
#define DIK_MINUS 0x0C
#define DIK_EQUALS 0x0D
#define DIK_BACK 0x0E
#define DIK_TAB 0x0F
// Letters run along the keyboard rows and not the alphabet, so a code cannot be computed from a
// character. They name key positions: on another layout the key may bear a different letter.
#define DIK_Q 0x10
#define DIK_W 0x11
#define DIK_E 0x12
#define DIK_R 0x13
#define DIK_T 0x14
#define DIK_Y 0x15
#define DIK_U 0x16
#define DIK_I 0x17
#define DIK_O 0x18
#define DIK_P 0x19
#define DIK_LBRACKET 0x1A
#define DIK_RBRACKET 0x1B
#define DIK_RETURN 0x1C
#define DIK_LCONTROL 0x1D
#define DIK_A 0x1E
#define DIK_S 0x1F
#define DIK_D 0x20
#define DIK_F 0x21
#define DIK_G 0x22
#define DIK_H 0x23
#define DIK_J 0x24
#define DIK_K 0x25
#define DIK_L 0x26
#define DIK_SEMICOLON 0x27
#define DIK_APOSTROPHE 0x28
#define DIK_GRAVE 0x29
#define DIK_LSHIFT 0x2A
#define DIK_BACKSLASH 0x2B
#define DIK_Z 0x2C
#define DIK_X 0x2D
#define DIK_C 0x2E
#define DIK_V 0x2F
#define DIK_B 0x30
#define DIK_N 0x31
#define DIK_M 0x32
#define DIK_COMMA 0x33
#define DIK_PERIOD 0x34
#define DIK_SLASH 0x35
#define DIK_RSHIFT 0x36
#define DIK_MULTIPLY 0x37
#define DIK_LMENU 0x38
#define DIK_SPACE 0x39
#define DIK_CAPITAL 0x3A
#define DIK_F1 0x3B
#define DIK_F2 0x3C
#define DIK_F3 0x3D
#define DIK_F4 0x3E
#define DIK_F5 0x3F
#define DIK_F6 0x40
#define DIK_F7 0x41
#define DIK_F8 0x42
#define DIK_F9 0x43
#define DIK_F10 0x44
#define DIK_NUMLOCK 0x45
#define DIK_SCROLL 0x46
// The number pad also runs by rows from the top, 7 8 9, then 4 5 6, then 1 2 3, with the minus and
// plus keys in between.
#define DIK_NUMPAD7 0x47
#define DIK_NUMPAD8 0x48
#define DIK_NUMPAD9 0x49
#define DIK_SUBTRACT 0x4A
#define DIK_NUMPAD4 0x4B
#define DIK_NUMPAD5 0x4C
#define DIK_NUMPAD6 0x4D
#define DIK_ADD 0x4E
#define DIK_NUMPAD1 0x4F
#define DIK_NUMPAD2 0x50
#define DIK_NUMPAD3 0x51
#define DIK_NUMPAD0 0x52
#define DIK_DECIMAL 0x53
#define DIK_OEM_102 0x56
#define DIK_F11 0x57
#define DIK_F12 0x58
// Codes from here on are extended keys: the base scan code with 0x80 added. The main return key is
// 0x1C, so the number pad's enter is 0x9C; likewise left control 0x1D becomes right control 0x9D.
#define DIK_NUMPADENTER 0x9C
#define DIK_RCONTROL 0x9D
#define DIK_DIVIDE 0xB5
#define DIK_SYSRQ 0xB7
#define DIK_RMENU 0xB8
#define DIK_PAUSE 0xC5
// The separate navigation keys are their number pad twins plus 0x80: home is 0x47 + 0x80 = 0xC7,
// sharing the 7 key's base code.
#define DIK_HOME 0xC7
#define DIK_UP 0xC8
#define DIK_PRIOR 0xC9
#define DIK_LEFT 0xCB
#define DIK_RIGHT 0xCD
#define DIK_END 0xCF
#define DIK_DOWN 0xD0
#define DIK_NEXT 0xD1
#define DIK_INSERT 0xD2
#define DIK_DELETE 0xD3
#define DIK_LWIN 0xDB
#define DIK_RWIN 0xDC
#define DIK_APPS 0xDD

// --- interfaces ---

struct IDirectInputDevice8A : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCapabilities(LPDIDEVCAPS caps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperty(REFGUID prop, LPDIPROPHEADER header) = 0;
  // Pass the address of the diph member with its sizes filled in. DirectInput refuses some
  // changes, such as the buffer size, while the device is acquired.
  virtual HRESULT STDMETHODCALLTYPE SetProperty(REFGUID prop, LPCDIPROPHEADER header) = 0;
  // Needs a data format to have been set first, and must succeed before state or events can be
  // read. Acquiring twice is not an error: it gives DI_NOEFFECT.
  virtual HRESULT STDMETHODCALLTYPE Acquire() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unacquire() = 0;
  // The size must equal the dwDataSize of the chosen format: 16 for the mouse record, 80 for the
  // joystick, 256 for the keyboard.
  virtual HRESULT STDMETHODCALLTYPE GetDeviceState(DWORD size, LPVOID data) = 0;
  // On entry count is the room in data, in records; on return it is the number delivered. Events
  // are kept just when DIPROP_BUFFERSIZE was set above its default of 0, and DI_BUFFEROVERFLOW, a
  // success code, tells that some were lost.
  virtual HRESULT STDMETHODCALLTYPE GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data, LPDWORD count,
                                                  DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDataFormat(LPCDIDATAFORMAT format) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEventNotification(HANDLE event) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceInfo(LPDIDEVICEINSTANCEA instance) = 0;
  // Refreshes devices that do not report changes by themselves, so call it before GetDeviceState;
  // on others it does nothing and returns DI_NOEFFECT.
  virtual HRESULT STDMETHODCALLTYPE Poll() = 0;

 protected:
  // Protected and not virtual, so deleting through an interface pointer does not compile; callers
  // give the object up with Release.
  ~IDirectInputDevice8A() = default;
};
typedef IDirectInputDevice8A* LPDIRECTINPUTDEVICE8A;
typedef IDirectInputDevice8A IDirectInputDevice8;
typedef IDirectInputDevice8A* LPDIRECTINPUTDEVICE8;

struct IDirectInput8A : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICE8A* device,
                                                 LPUNKNOWN outer) = 0;
  // Calls back once for each matching device, passing ref through unchanged, until the callback
  // returns DIENUM_STOP. devType takes a DI8DEVCLASS or a DI8DEVTYPE value.
  virtual HRESULT STDMETHODCALLTYPE EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref,
                                                DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceStatus(REFGUID instance) = 0;
  virtual HRESULT STDMETHODCALLTYPE RunControlPanel(HWND owner, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE instance, DWORD version) = 0;

 protected:
  ~IDirectInput8A() = default;
};
typedef IDirectInput8A* LPDIRECTINPUT8A;
typedef IDirectInput8A IDirectInput8;
typedef IDirectInput8A* LPDIRECTINPUT8;

// iid chooses the interface written to out, so the pointer behind it must be of that type;
// IID_IDirectInput8A goes with LPDIRECTINPUT8A. outer is for COM aggregation and is normally null.
extern "C" HRESULT WINAPI DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, LPVOID* out,
                                             LPUNKNOWN outer);
