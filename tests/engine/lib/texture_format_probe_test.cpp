// Which format slots the probe fills, per capability profile.
#include "KX_TextureFormats.h"
#include "texture_format_device.h"

namespace {

// Opens a device with a chosen list of texture formats, runs the probe and compares the format
// table and the named slots it leaves in KX_Globals. A slot holds an index into that table, or -1
// when no entry serves it. The profile has to be set before the probe runs, because the probe's
// answers come from it. Expected slots are written in the field order of this struct, so a new
// field must go into the reader, the comparison and each expected list together.
struct Slots {
  int32_t p8, rgb565, rgb555, rgba4444, rgba8888, l6v5u5, x8l8v8u8, v8u8;
};

Slots Current() {
  const KX_GlobalsRecord& g = KX_Globals;
  return {g.FormatP8,     g.FormatRGB565, g.FormatRGB555,   g.FormatRGBA4444,
          g.FormatRGBA8888, g.FormatL6V5U5, g.FormatX8L8V8U8, g.FormatV8U8};
}

// Compared field by field, so that a failure names the slot that is wrong.
void ExpectSlots(const Slots& got, const Slots& want) {
  EXPECT_EQ(got.p8, want.p8);
  EXPECT_EQ(got.rgb565, want.rgb565);
  EXPECT_EQ(got.rgb555, want.rgb555);
  EXPECT_EQ(got.rgba4444, want.rgba4444);
  EXPECT_EQ(got.rgba8888, want.rgba8888);
  EXPECT_EQ(got.l6v5u5, want.l6v5u5);
  EXPECT_EQ(got.x8l8v8u8, want.x8l8v8u8);
  EXPECT_EQ(got.v8u8, want.v8u8);
}

class TextureFormatProbe : public EngineDeviceTest {};

TEST_F(TextureFormatProbe, EveryCandidateOffered) {
  Open(AllCandidateFormats());
  KX_FindTextureFormats();
  // The two unknown candidates are refused: 15 entries in probe order.
  ASSERT_EQ(KX_Globals.NumTextureFormats, 15);
  // The table keeps probe order, which makes the indices below fixed numbers: entry 9 is P8 and
  // entry 10 is A8P8.
  const KX_TextureFormat* t = KX_Globals.TextureFormats;
  EXPECT_EQ(t[0].D3DFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(t[1].D3DFormat, D3DFMT_A1R5G5B5);
  EXPECT_EQ(t[1].RedBits, 5);
  EXPECT_EQ(t[1].GreenBits, 5);
  EXPECT_EQ(t[1].BlueBits, 5);
  EXPECT_EQ(t[1].AlphaBits, 1);
  EXPECT_EQ(t[9].D3DFormat, D3DFMT_P8);
  EXPECT_EQ(t[9].Palettised, 1);
  EXPECT_EQ(t[9].IndexBits, 8);
  EXPECT_EQ(t[10].Palettised, 1);
  EXPECT_EQ(t[5].RedBits + t[5].GreenBits + t[5].BlueBits + t[5].AlphaBits, 0) << "L8 has no colour bits";
  EXPECT_EQ(t[14].D3DFormat, D3DFMT_A8R8G8B8);
  // The palettised entries are never taken.
  ExpectSlots(Current(), {-1, 0, 1, 4, 14, 11, 12, 13});
}

TEST_F(TextureFormatProbe, ProfilesReachTheFallBacks) {
  // Without 5-6-5 its slot falls back to the 5-5-5 entry, so both hold 0. A lone 32-bit format is
  // no such substitute and leaves 5-6-5 at -1. A lone P8 gives a table of one entry and no slot at
  // all.
  struct Case {
    const char* name;
    std::vector<D3DFORMAT> formats;
    Slots slots;
  } cases[] = {
      {"no 5-6-5", {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8}, {-1, 0, 0, 1, 2, -1, -1, -1}},
      {"32-bit only", {D3DFMT_A8R8G8B8}, {-1, -1, -1, -1, 0, -1, -1, -1}},
      {"bump without 8888", {D3DFMT_R5G6B5, D3DFMT_V8U8}, {-1, 0, -1, -1, -1, -1, -1, 1}},
      {"palettes only", {D3DFMT_P8}, {-1, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.formats);
    KX_FindTextureFormats();
    EXPECT_EQ(KX_Globals.NumTextureFormats, (int32_t)c.formats.size());
    ExpectSlots(Current(), c.slots);
    // Open writes new pointers into the fixture, so the device of this case has to go before the
    // next one is opened.
    Close();
  }
}

TEST_F(TextureFormatProbe, ProbeAppendsOnlyOfferedFormats) {
  Open({D3DFMT_R5G6B5});
  // The single probe appends at the current count, so the count is set by hand here.
  KX_Globals.NumTextureFormats = 0;
  EXPECT_EQ(KX_ProbeTextureFormat(D3DFMT_A4R4G4B4), 0);
  EXPECT_EQ(KX_ProbeTextureFormat(D3DFMT_R5G6B5), 1);
  ASSERT_EQ(KX_Globals.NumTextureFormats, 1);
  EXPECT_EQ(KX_Globals.TextureFormats[0].GreenBits, 6);
  // The table holds at most 50 entries.
  KX_Globals.NumTextureFormats = 50;
  // The device offers this format, as the call above showed, so the 0 can only come from the full
  // table.
  EXPECT_EQ(KX_ProbeTextureFormat(D3DFMT_R5G6B5), 0);
  EXPECT_EQ(KX_Globals.NumTextureFormats, 50);
}

TEST_F(TextureFormatProbe, AsksAboutTheSelectedAdapterAndDeviceType) {
  Open({D3DFMT_R5G6B5});
  // The device is already open when hardware support is withdrawn, so the result follows the
  // recorded device type and not the open device.
  auto profile = kxp::d3dtest::CurrentCapsProfile();
  profile.halAvailable = false;
  kxp::d3dtest::SetCapsProfile(profile);
  KX_Globals.NumDevices = 1;
  KX_Globals.CurrentDevice = 0;
  KX_Globals.Devices[0].DeviceType = D3DDEVTYPE_HAL;
  KX_FindTextureFormats();
  EXPECT_EQ(KX_Globals.NumTextureFormats, 0) << "no hardware device to ask";
  KX_Globals.Devices[0].DeviceType = D3DDEVTYPE_REF;
  KX_FindTextureFormats();
  EXPECT_EQ(KX_Globals.NumTextureFormats, 1);
  EXPECT_EQ(KX_Globals.FormatRGB565, 0);
  KX_Globals.CurrentAdapter = 1;  // the stand-in has one adapter
  KX_FindTextureFormats();
  // The count drops from 1 back to 0, which shows that a run starts the table afresh instead of
  // adding to the last one.
  EXPECT_EQ(KX_Globals.NumTextureFormats, 0);
}

}  // namespace
