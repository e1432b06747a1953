/*
 * Checks what it takes to get a DirectInput 8 object and a device ready for use, and which
 * arguments are refused on the way. The plain tests call the creation function or compare
 * constants directly, while the fixture's tests work through its di_ interface and window_. A
 * device must be given a format before it can be acquired, and the devices created here go into
 * devices_ instead of being released by the test.
 */
#include "input_fixture.h"

namespace {

// The fixture of this file, so a filter on its suite selects this file.
class DInputCreateTest : public InputTest {};

TEST(DInputCreate, ChecksVersionInterfaceAndAggregation) {
  struct Case {
    DWORD version;
    const IID* iid;
    bool outer;
    HRESULT want;
  };
  IUnknown* someOuter = reinterpret_cast<IUnknown*>(0x10);
  // Each refused row differs from the accepted first row in a single argument, which ties the
  // error code to that argument.
  const Case cases[] = {
      {0x0800, &IID_IDirectInput8A, false, DI_OK},
      {0x0700, &IID_IDirectInput8A, false, DIERR_OLDDIRECTINPUTVERSION},
      {0x0900, &IID_IDirectInput8A, false, DIERR_BETADIRECTINPUTVERSION},
      {0x0800, &IID_IDirectInputDevice8A, false, DIERR_NOINTERFACE},
      {0x0800, &IID_IDirectInput8A, true, DIERR_NOAGGREGATION},
  };
  for (const Case& c : cases) {
    // Starts non-null so that a refused call has to write null itself; a leftover 1 would fail the
    // check on out below.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(DirectInput8Create(nullptr, c.version, *c.iid, &out, c.outer ? someOuter : nullptr), c.want)
        << std::hex << c.version;
    EXPECT_EQ(out != nullptr, c.want == DI_OK);
    if (out) static_cast<IDirectInput8A*>(out)->Release();
  }
}

TEST(DInputCreate, RegisteredAsDinput8WithItsEntryPoint) {
  HMODULE lib = LoadLibraryA("dinput8.dll");
  ASSERT_TRUE(lib);
  EXPECT_EQ(GetProcAddress(lib, "DirectInput8Create"), reinterpret_cast<FARPROC>(&DirectInput8Create));
  FreeLibrary(lib);
}

TEST(DInputCreate, StateRecordsHaveDirectInputSizes) {
  EXPECT_EQ(sizeof(DIMOUSESTATE), 16u);
  // Eight LONG axes take 32 bytes and four POV words 16, so the buttons start at 48 and their 32
  // bytes end the record at 80.
  EXPECT_EQ(sizeof(DIJOYSTATE), 80u);
  EXPECT_EQ(c_dfDIKeyboard.dwDataSize, 256u);
  EXPECT_EQ(DIJOFS_BUTTON(0), 48u);
  EXPECT_EQ(DIK_UP, 200);
}

TEST_F(DInputCreateTest, EnumeratesKeyboardAndMouseByClassAndUnknownDevicesAreRefused) {
  std::vector<DWORD> types;
  // Captures nothing, so that it converts to the plain callback pointer; the vector travels
  // through ref, and both calls append to it in turn.
  auto collect = [](LPCDIDEVICEINSTANCEA inst, LPVOID ref) -> BOOL {
    static_cast<std::vector<DWORD>*>(ref)->push_back(GET_DIDEVICE_TYPE(inst->dwDevType));
    return DIENUM_CONTINUE;
  };
  ASSERT_EQ(di_->EnumDevices(DI8DEVCLASS_KEYBOARD, collect, &types, DIEDFL_ATTACHEDONLY), DI_OK);
  ASSERT_EQ(di_->EnumDevices(DI8DEVCLASS_POINTER, collect, &types, DIEDFL_ATTACHEDONLY), DI_OK);
  EXPECT_EQ(types, (std::vector<DWORD>{DI8DEVTYPE_KEYBOARD, DI8DEVTYPE_MOUSE}));

  IDirectInputDevice8A* d = reinterpret_cast<IDirectInputDevice8A*>(1);
  EXPECT_EQ(di_->CreateDevice(GUID_XAxis, &d, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(d, nullptr);
}

TEST_F(DInputCreateTest, DataFormatMustFitTheDeviceAndStateSizeMustFitTheFormat) {
  IDirectInputDevice8A* mouse = nullptr;
  ASSERT_EQ(di_->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
  devices_.push_back(mouse);
  EXPECT_EQ(mouse->SetDataFormat(&c_dfDIKeyboard), DIERR_INVALIDPARAM);
  EXPECT_EQ(mouse->Acquire(), DIERR_INVALIDPARAM);  // no format yet
  ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
  ASSERT_EQ(mouse->SetCooperativeLevel(window_, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE), DI_OK);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  // DI_NOEFFECT is a success code, and the device stays acquired, which is why the format change
  // after it is refused.
  EXPECT_EQ(mouse->Acquire(), DI_NOEFFECT);
  EXPECT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DIERR_ACQUIRED);
  BYTE big[sizeof(DIMOUSESTATE) + 4];
  EXPECT_EQ(mouse->GetDeviceState(sizeof big, big), DIERR_INVALIDPARAM);
  EXPECT_EQ(mouse->GetDeviceState(sizeof(DIMOUSESTATE), nullptr), DIERR_INVALIDPARAM);
}

TEST_F(DInputCreateTest, CooperativeLevelTakesOneFlagOfEachPair) {
  IDirectInputDevice8A* kbd = nullptr;
  ASSERT_EQ(di_->CreateDevice(GUID_SysKeyboard, &kbd, nullptr), DI_OK);
  devices_.push_back(kbd);
  const struct {
    DWORD flags;
    HRESULT want;
  } cases[] = {
      {DISCL_FOREGROUND | DISCL_NONEXCLUSIVE, DI_OK},
      {DISCL_BACKGROUND | DISCL_NONEXCLUSIVE, DI_OK},
      {DISCL_FOREGROUND | DISCL_EXCLUSIVE, DI_OK},
      {DISCL_FOREGROUND, DIERR_INVALIDPARAM},
      {DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
      {DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
      {DISCL_FOREGROUND | DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
  };
  for (const auto& c : cases) EXPECT_EQ(kbd->SetCooperativeLevel(window_, c.flags), c.want) << c.flags;
  // These flags were accepted with a window above, so the null window alone causes the refusal.
  EXPECT_EQ(kbd->SetCooperativeLevel(nullptr, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
}

}  // namespace
