/*
 * Drives virtual joysticks through SDL and reads them back through DirectInput: enumeration, axis
 * ranges, absent controls, unplugging and polling. The fixture's tests attach a joystick first,
 * take its instance GUID from Joysticks() and open it with the joystick format, then change its
 * controls and read the state. The last test does the same steps by hand without the fixture, so
 * it also releases and resets everything itself.
 */
#include "fresh_process.h"
#include "input_fixture.h"

namespace {

using kxp::inputtest::AttachJoystick;

// The first size is that of the whole property record, the second that of this header alone.
constexpr DIPROPHEADER Header(DWORD size, DWORD obj, DWORD how) { return {size, sizeof(DIPROPHEADER), obj, how}; }

HRESULT SetRange(IDirectInputDevice8A* d, DWORD axis, LONG lo, LONG hi, DWORD how = DIPH_BYOFFSET) {
  DIPROPRANGE r{Header(sizeof(DIPROPRANGE), axis, how), lo, hi};
  return d->SetProperty(DIPROP_RANGE, &r.diph);
}

// Polls before reading so that changes just made to the virtual joystick are seen; a failed read
// is reported and gives the zeroed record.
DIJOYSTATE Read(IDirectInputDevice8A* d) {
  DIJOYSTATE st{};
  d->Poll();
  EXPECT_EQ(d->GetDeviceState(sizeof st, &st), DI_OK);
  return st;
}

// The fixture of this file, so a filter on its suite selects this file.
class DInputJoystickTest : public InputTest {};

TEST_F(DInputJoystickTest, JoysticksEnumerateWithStableInstanceGuids) {
  int a = AttachJoystick();
  int b = AttachJoystick();
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  std::vector<GUID> first = Joysticks();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0], first[1]);
  EXPECT_EQ(Joysticks(), first);
  IDirectInputDevice8A* d = nullptr;
  ASSERT_EQ(di_->CreateDevice(first[1], &d, nullptr), DI_OK);
  DIDEVICEINSTANCEA inst{};
  inst.dwSize = sizeof inst;
  ASSERT_EQ(d->GetDeviceInfo(&inst), DI_OK);
  EXPECT_EQ(inst.guidInstance, first[1]);
  EXPECT_EQ(GET_DIDEVICE_TYPE(inst.dwDevType), DI8DEVTYPE_JOYSTICK);
  // Created directly and not added to devices_, so it is released here.
  d->Release();
}

TEST_F(DInputJoystickTest, AxesMapLinearlyIntoTheirRange) {
  int j = AttachJoystick(3, 4);
  ASSERT_GE(j, 0);
  IDirectInputDevice8A* d = Open(Joysticks().at(0), c_dfDIJoystick);
  ASSERT_TRUE(d);
  ASSERT_EQ(SetRange(d, DIJOFS_X, -1000, 1000), DI_OK);
  ASSERT_EQ(SetRange(d, DIJOFS_Y, -1000, 1000), DI_OK);
  const struct {
    int sdl;
    LONG x;   // -1000..1000
    LONG z;   // default range 0..65535
  } cases[] = {{-32768, -1000, 0}, {0, 0, 32768}, {32767, 1000, 65535}, {16384, 500, 49152}};
  // The 65535 steps from -32768 to 32767 spread over the range: 16384 lies 49152 steps up, giving
  // -1000 + 49152 * 2000 / 65535 = 500 for X and 49152 for Z, whose range is left alone.
  for (const auto& c : cases) {
    kxp::inputtest::SetJoystickAxis(j, 0, c.sdl);
    kxp::inputtest::SetJoystickAxis(j, 2, c.sdl);
    DIJOYSTATE st = Read(d);
    EXPECT_EQ(st.lX, c.x) << c.sdl;
    EXPECT_EQ(st.lZ, c.z) << c.sdl;
  }
  DIPROPRANGE got{Header(sizeof(DIPROPRANGE), DIJOFS_Y, DIPH_BYOFFSET), 0, 0};
  ASSERT_EQ(d->GetProperty(DIPROP_RANGE, &got.diph), DI_OK);
  EXPECT_EQ(got.lMin, -1000);
  EXPECT_EQ(got.lMax, 1000);
  EXPECT_EQ(SetRange(d, DIJOFS_X, 5, 5), DIERR_INVALIDPARAM);
  EXPECT_EQ(SetRange(d, DIJOFS_BUTTON(0), 0, 10), DIERR_OBJECTNOTFOUND);
}

TEST_F(DInputJoystickTest, MissingAxesAndButtonsReadZeroAndButtonsReadAsBytes) {
  int j = AttachJoystick(1, 2, 1);
  ASSERT_GE(j, 0);
  IDirectInputDevice8A* d = Open(Joysticks().at(0), c_dfDIJoystick);
  ASSERT_TRUE(d);
  kxp::inputtest::SetJoystickButton(j, 1, true);
  kxp::inputtest::SetJoystickHat(j, 0, SDL_HAT_RIGHT);
  DIJOYSTATE st = Read(d);
  // A centred axis in the default range would read 32768, so zero tells an absent axis from one at
  // rest.
  EXPECT_EQ(st.lY, 0);
  EXPECT_EQ(st.lRz, 0);
  EXPECT_EQ(st.rgbButtons[0], 0);
  EXPECT_EQ(st.rgbButtons[1], 0x80);
  EXPECT_EQ(st.rgbButtons[2], 0);
  // POV angles are hundredths of a degree clockwise from up, so right is 9000; all bits set means
  // no direction.
  EXPECT_EQ(st.rgdwPOV[0], 9000u);
  EXPECT_EQ(st.rgdwPOV[1], 0xFFFFFFFFu);
}

TEST_F(DInputJoystickTest, UnpluggedJoystickReadsInputLost) {
  int j = AttachJoystick();
  ASSERT_GE(j, 0);
  IDirectInputDevice8A* d = Open(Joysticks().at(0), c_dfDIJoystick);
  ASSERT_TRUE(d);
  kxp::inputtest::DetachJoystick(j);
  DIJOYSTATE st;
  EXPECT_EQ(d->GetDeviceState(sizeof st, &st), DIERR_INPUTLOST);
  EXPECT_TRUE(FAILED(d->Acquire()));
  EXPECT_TRUE(Joysticks().empty());
}

}  // namespace

namespace {

// Without a window nobody asks SDL for events: Poll updates the joystick.
TEST(DInputJoystickAlone, PollUpdatesWithoutTheVideoSubsystem) {
  // The video subsystem may already be up from earlier tests in this process, so the test then
  // runs in a new one.
  if (SDL_WasInit(SDL_INIT_VIDEO)) return kxtest::RunInAFreshProcess();
  IDirectInput8A* di = nullptr;
  ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&di),
                               nullptr),
            DI_OK);
  ASSERT_GE(AttachJoystick(), 0);
  GUID guid{};
  di->EnumDevices(
      DI8DEVCLASS_GAMECTRL,
      [](LPCDIDEVICEINSTANCEA inst, LPVOID ref) -> BOOL {
        *static_cast<GUID*>(ref) = inst->guidInstance;
        return DIENUM_STOP;
      },
      &guid, DIEDFL_ATTACHEDONLY);
  IDirectInputDevice8A* d = nullptr;
  ASSERT_EQ(di->CreateDevice(guid, &d, nullptr), DI_OK);
  ASSERT_EQ(d->SetDataFormat(&c_dfDIJoystick), DI_OK);
  ASSERT_EQ(d->Acquire(), DI_OK);
  SDL_Joystick* raw = SDL_JoystickOpen(0);
  SDL_JoystickSetVirtualAxis(raw, 0, 32767);  // applied at SDL's next update
  // Nothing else here updates SDL between setting the axis and reading it, so the full 65535 below
  // depends on this call.
  EXPECT_EQ(d->Poll(), DI_OK);
  DIJOYSTATE st{};
  ASSERT_EQ(d->GetDeviceState(sizeof st, &st), DI_OK);
  EXPECT_EQ(st.lX, 65535);
  SDL_JoystickClose(raw);
  d->Release();
  di->Release();
  kxp::inputtest::ResetInput();
}

}  // namespace
