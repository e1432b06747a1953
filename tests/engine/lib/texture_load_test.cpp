// Textures loaded from files and library members onto a real device:
// every image kind, once per name, fitted to the device's limits, selected
// into stages, with an alpha picture, and the user textures made again
// after a lost device and drawn.
#include "KX_ImageInternal.h"
#include "KX_Material.h"
#include "KX_NTKInternal.h"
#include "screen_quad.h"
#include "texture_fixture.h"

namespace {

// Writes small pictures to disk or into a library, loads them by name and checks the table record,
// the device texture and the stage it is bound to. A load returns an index into the texture table,
// which selecting and the material stages then use. Each test but the last sizes that table first.
// Settings and method fields in the shared globals steer the calls that follow them, so the order
// of assignments within a test matters. User textures also live in slots of their own, from which
// they are rebuilt after a device loss.
Bytes IndexedFile(bool (*writer)(FILE*, const uint8_t*, int32_t, int32_t, int32_t, const uint8_t*), int w,
                  int h, const Bytes& palette, uint8_t value = 1) {
  return WrittenBy(writer, Bytes((size_t)w * h, value), w, h, palette);
}

Bytes Palette(int seed) {
  // Values stay within 0 to 63, and different small seeds differ in each byte: seed 1 starts 1, 8,
  // 15 and seed 2 starts 2, 9, 16.
  Bytes p(768);
  for (int i = 0; i < 768; ++i) p[i] = (uint8_t)((i * 7 + seed) % 64);
  return p;
}

// Each byte is 200, alpha included, so the picture is one even, partly transparent grey.
Bytes Png(int w, int h) { return PngOf(Bytes((size_t)w * h * 4, 200), w, h); }

using TextureLoad = TextureDeviceTest;

TEST_F(TextureLoad, EveryKindLoadsOncePerName) {
  // Four records for six pictures, so loading has to enlarge the table. The count checked below is
  // 4 + 100.
  KX_AllocTextures(4);
  const Bytes pcxPalette = Palette(1), lbmPalette = Palette(2), bmpPalette = Palette(3);
  WriteFile("a.pcx", IndexedFile(KX_WritePCXIndexed, 16, 8, pcxPalette));
  WriteFile("b.lbm", IndexedFile(KX_WriteLBMIndexed, 16, 8, lbmPalette));
  WriteFile("c.bmp", IndexedFile(KX_WriteBMPIndexed, 16, 8, bmpPalette));
  WriteFile("d.png", Png(16, 8));
  WriteTga("e.tga", 16, 8, 0x11223344);
  Bytes px(16 * 8 * 4, 90);
  KX_SaveJPG("f.jpg", 90, px.data(), 16, 8);

  struct Case {
    const char* name;
    bool palettised;
    const Bytes* palette;
  } cases[] = {{"a.pcx", true, &pcxPalette}, {"b.lbm", true, &lbmPalette}, {"c.bmp", true, &bmpPalette},
               {"d.png", false, nullptr},    {"e.tga", false, nullptr},     {"f.jpg", false, nullptr}};
  std::vector<int32_t> indices;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t i = KX_LoadTexture(c.name);
    ASSERT_GE(i, 0);
    indices.push_back(i);
    EXPECT_EQ(Tex(i).Width, 16);
    EXPECT_EQ(Tex(i).Height, 8);
    EXPECT_NE(Tex(i).DeviceTexture, nullptr);
    EXPECT_FLOAT_EQ(Tex(i).UScale, 1.0f / 255.0f);
    EXPECT_EQ(Tex(i).Palette != nullptr, c.palettised);
    if (c.palettised) {
      // The picture's palette became the engine palette, and the record keeps a copy.
      EXPECT_EQ(0, memcmp(KX_Globals.EnginePalette, c.palette->data(), 768));
      EXPECT_EQ(0, memcmp(Tex(i).Palette, c.palette->data(), 768));
    }
    // Once per name, whatever the case.
    EXPECT_EQ(KX_LoadTexture(c.name), i);
    std::string upper = c.name;
    // The cast matters because toupper is undefined for negative values, which a plain char may
    // hold.
    for (char& ch : upper) ch = (char)toupper((unsigned char)ch);
    EXPECT_EQ(KX_LoadTexture(upper.c_str()), i);
  }
  // Eighteen loads of six files gave the indices 0 to 5, so a repeated name took no new record.
  for (size_t k = 0; k < indices.size(); ++k) EXPECT_EQ(indices[k], (int32_t)k);
  EXPECT_EQ(KX_Globals.NumTextures, 104);  // grown once
  EXPECT_TRUE(Fatals().empty());

  // With the palette switch off the engine palette stays as it was.
  KX_Settings.LoadTexturePalette = 0;
  WriteFile("g.pcx", IndexedFile(KX_WritePCXIndexed, 8, 8, Palette(9)));
  ASSERT_GE(KX_LoadTexture("g.pcx"), 0);
  // The palette of c.bmp is still in force, since it was the last palettised picture loaded before
  // the switch went off. The PNG, TGA and JPEG after it left the engine palette alone.
  EXPECT_EQ(0, memcmp(KX_Globals.EnginePalette, bmpPalette.data(), 768));
}

TEST_F(TextureLoad, TexturesComeFromLibraryMembersAndDamagedFilesLeaveTheTableUsable) {
  KX_AllocTextures(8);
  const Bytes png = Png(8, 8);
  // The second member keeps only 20 bytes of the PNG, which end inside its header chunk: 8 of
  // signature, 8 of chunk length and type, and 4 of the 13 data bytes.
  const NTK_WriteMember members[] = {{"Tex\\grass.png", png.data(), (uint32_t)png.size()},
                                     {"Tex\\bad.png", png.data(), 20}};
  ASSERT_TRUE(NTK_WriteLibrary("level.twl", NTK_LONG_FORM, NTK_DEFAULT_SEED, members, 2));
  ASSERT_EQ(KXLIB_OpenLibrary("level.twl"), 1);
  // Members are stored with the folder in their names, while the record keeps the bare name that
  // was asked for.
  KX_SetTexturePath("Tex\\");
  EXPECT_EQ(KX_LoadTexture("bad.png"), KX_TEXTURE_NOT_FOUND);
  const int32_t i = KX_LoadTexture("grass.png");
  // The damaged member was tried first, so index 0 shows that a refused load uses up no record.
  ASSERT_EQ(i, 0);
  EXPECT_STREQ(Tex(i).Name, "grass.png");
  EXPECT_EQ(Tex(i).Width, 8);
  KXLIB_CloseLibrary();

  // Every kind of damaged file is refused and the table goes on working.
  KX_SetTexturePath(nullptr);
  const char* names[] = {"x.pcx", "x.lbm", "x.bmp", "x.png", "x.tga", "x.dds"};
  for (const char* n : names) {
    WriteFile(n, Bytes{1, 2, 3});
    EXPECT_EQ(KX_LoadTexture(n), KX_TEXTURE_NOT_FOUND) << n;
  }
  WriteTga("ok.tga", 4, 4, 0xFFFFFFFF);
  // Index 1 follows directly on grass.png, so the six refusals above took no records either.
  EXPECT_EQ(KX_LoadTexture("ok.tga"), 1);
}

TEST_F(TextureLoad, PicturesAreFittedToTheDevice) {
  KX_AllocTextures(4);
  // Each side is raised to the next power of two: 100 becomes 128 and 60 becomes 64. The record
  // and the device texture must agree on the result.
  KX_Settings.Pow2TexturesOnly = 1;
  WriteFile("p.pcx", IndexedFile(KX_WritePCXIndexed, 100, 60, Palette(4)));
  WriteTga("t.tga", 100, 60, 0x808080FF);
  for (const char* name : {"p.pcx", "t.tga"}) {
    SCOPED_TRACE(name);
    const int32_t i = KX_LoadTexture(name);
    ASSERT_GE(i, 0);
    EXPECT_EQ(Tex(i).Width, 128);
    EXPECT_EQ(Tex(i).Height, 64);
    const D3DSURFACE_DESC d = LevelDesc(i);
    EXPECT_EQ(d.Width, 128u);
    EXPECT_EQ(d.Height, 64u);
  }
  KX_Settings.Pow2TexturesOnly = 0;
  KX_Settings.SquareTexturesOnly = 1;
  // Each setting needs a file name not used before, because a known name returns its old record
  // without being fitted again.
  WriteFile("s.pcx", IndexedFile(KX_WritePCXIndexed, 100, 60, Palette(4)));
  const int32_t s = KX_LoadTexture("s.pcx");
  ASSERT_GE(s, 0);
  EXPECT_EQ(Tex(s).Width, 100);
  // The shorter side is raised to the longer, so 60 becomes 100 and no power of two is applied.
  EXPECT_EQ(Tex(s).Height, 100);
  KX_Settings.SquareTexturesOnly = 0;
  WriteFile("k.pcx", IndexedFile(KX_WritePCXIndexed, 100, 60, Palette(4)));
  const int32_t k = KX_LoadTexture("k.pcx");
  EXPECT_EQ(Tex(k).Width, 100);
  EXPECT_EQ(Tex(k).Height, 60);
}

TEST_F(TextureLoad, SelectingBindsTheStageTheDeviceHas) {
  KX_AllocTextures(4);
  WriteTga("t.tga", 4, 4, 0xFFFFFFFF);
  // The stage in force at the time of loading is copied into the record, and selecting goes by
  // that copy.
  KX_SetTextureStage(3);
  const int32_t i = KX_LoadTexture("t.tga");
  ASSERT_GE(i, 0);
  EXPECT_EQ(Tex(i).Stage, 3);
  KX_Globals.FrameNumber = 41;

  // Two textures leave stages 0 and 1, so the record's stage 3 is brought down to 1. The record
  // itself keeps 3, as the selection with eight textures shows.
  KX_Settings.MaxSimultaneousTextures = 2;
  KX_SelectTexture(i);
  EXPECT_EQ(Bound(1), Tex(i).DeviceTexture);
  EXPECT_EQ(Bound(3), nullptr);
  EXPECT_EQ(Tex(i).LastUsedFrame, 41);

  KX_Settings.MaxSimultaneousTextures = 8;
  dev_->SetTexture(1, nullptr);
  KX_SelectTexture(i);
  EXPECT_EQ(Bound(3), Tex(i).DeviceTexture);

  // One texture per pass, or a multi-pass method: stage 0.
  KX_Settings.SingleTextureOnly = 1;
  KX_SelectTexture(i);
  EXPECT_EQ(Bound(0), Tex(i).DeviceTexture);
  KX_Settings.SingleTextureOnly = 0;
  // Unbound first, or the binding left by the previous check would satisfy the next one. The
  // single-texture switch is off again, so the pass count alone must lead to stage 0.
  dev_->SetTexture(0, nullptr);
  KX_Globals.MethodPassCount = 2;
  KX_SelectTexture(i);
  EXPECT_EQ(Bound(0), Tex(i).DeviceTexture);

  // A stage the device refuses is the fatal error.
  KX_Globals.MethodPassCount = 0;
  KX_Settings.MaxSimultaneousTextures = 16;
  // Stage 12 is within the limit of 16 set above, so it reaches the device, which refuses it.
  // Direct3D 8 has texture stages 0 to 7.
  Tex(i).Stage = 12;
  KX_SelectTexture(i);
  // An ASSERT, because the next lines index the first entry.
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Can't set texture stage");
  EXPECT_EQ(Fatals()[0].title, "KXGFX_SelectTexture");
}

TEST_F(TextureLoad, MaterialStagesFollowTheMethodPass) {
  KX_AllocTextures(8);
  KX_Material m = {};
  int32_t ids[4];
  for (int k = 0; k < 4; ++k) {
    const std::string n = "s" + std::to_string(k) + ".tga";
    WriteTga(n, 4, 4, 0xFFFFFFFF);
    // Each texture is loaded under its own stage number, so texture k is expected on stage k as
    // long as there is one pass.
    KX_SetTextureStage(k);
    ids[k] = KX_LoadTexture(n.c_str());
    ASSERT_GE(ids[k], 0);
  }
  m.Texture = ids[0];
  // The array starts at the second texture: StageTextures[0] is texture 1, while texture 0 is the
  // separate Texture field.
  m.StageTextures[0] = ids[1];
  m.StageTextures[1] = ids[2];
  m.StageTextures[2] = ids[3];
  // Run between cases, so that a texture left on a stage by the case before cannot pass for a new
  // binding.
  auto clear = [&] {
    for (DWORD s = 0; s < 4; ++s) dev_->SetTexture(s, nullptr);
  };
  // One pass: texture 0, then 1 up to the UV set count.
  KX_Globals.MethodUVSetCount = 2;
  KX_SelectTextureStages(&m);
  EXPECT_EQ(Bound(0), Tex(ids[0]).DeviceTexture);
  EXPECT_EQ(Bound(1), Tex(ids[1]).DeviceTexture);
  EXPECT_EQ(Bound(2), Tex(ids[2]).DeviceTexture);
  EXPECT_EQ(Bound(3), nullptr);
  // The pass flag skips texture 1.
  clear();
  KX_Globals.MethodPassFlag = 1;
  KX_SelectTextureStages(&m);
  EXPECT_EQ(Bound(1), nullptr);
  EXPECT_EQ(Bound(2), Tex(ids[2]).DeviceTexture);
  // Several passes: the pass's own texture alone, on stage 0.
  clear();
  KX_Globals.MethodPassCount = 3;
  // With the flag still set, pass 2 takes texture 2. Once the flag is cleared below, the same pass
  // takes texture 1. Both go to stage 0 despite the stages in their records.
  KX_Globals.MethodPass = 2;
  KX_SelectTextureStages(&m);
  EXPECT_EQ(Bound(0), Tex(ids[2]).DeviceTexture);
  KX_Globals.MethodPassFlag = 0;
  // Stage 0 still holds texture 2 here, so the check passes only if this call binds anew.
  KX_SelectTextureStages(&m);
  EXPECT_EQ(Bound(0), Tex(ids[1]).DeviceTexture);
}

TEST_F(TextureLoad, ColourWithAlphaPicture) {
  KX_AllocTextures(4);
  WriteFile("c.pcx", IndexedFile(KX_WritePCXIndexed, 8, 8, Palette(5), 3));
  WriteFile("a.pcx", IndexedFile(KX_WritePCXIndexed, 8, 8, Palette(6), 0x80));
  WriteFile("small.pcx", IndexedFile(KX_WritePCXIndexed, 4, 4, Palette(6), 0x80));
  const int32_t i = KX_LoadTextureWithAlpha("c.pcx", "a.pcx");
  ASSERT_GE(i, 0);
  EXPECT_NE(Tex(i).DeviceTexture, nullptr);
  EXPECT_EQ(Tex(i).Width, 8);
  EXPECT_EQ(Tex(i).Palette, nullptr);
  // The record is found by the colour name alone, whatever its case. The alpha name given here
  // belongs to no file and makes no difference.
  EXPECT_EQ(KX_LoadTextureWithAlpha("C.PCX", "other.pcx"), i);
  // The palette is that of the colour picture, seed 5. The alpha picture's, seed 6, must not
  // replace it.
  EXPECT_EQ(0, memcmp(KX_Globals.EnginePalette, Palette(5).data(), 768));

  // An alpha picture of another size or none at all still gives a texture.
  WriteFile("c2.pcx", IndexedFile(KX_WritePCXIndexed, 8, 8, Palette(5), 3));
  // Each attempt needs its own colour file, since a known colour name would return the first
  // record.
  WriteFile("c3.pcx", IndexedFile(KX_WritePCXIndexed, 8, 8, Palette(5), 3));
  const int32_t j = KX_LoadTextureWithAlpha("c2.pcx", "small.pcx");
  const int32_t k = KX_LoadTextureWithAlpha("c3.pcx", "absent.pcx");
  ASSERT_GE(j, 0);
  ASSERT_GE(k, 0);
  EXPECT_NE(Tex(j).DeviceTexture, nullptr);
  EXPECT_NE(Tex(k).DeviceTexture, nullptr);
  // No colour picture: an empty record.
  const int32_t e = KX_LoadTextureWithAlpha("absent.pcx", "a.pcx");
  // Unlike KX_LoadTexture, a missing colour picture still yields a valid index, so a caller has to
  // look at DeviceTexture to notice.
  ASSERT_GE(e, 0);
  EXPECT_EQ(Tex(e).DeviceTexture, nullptr);
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(TextureLoad, UserTexturesAreMadeAgainAfterALostDeviceAndDraw) {
  KX_AllocTextures(4);
  WriteTga("first.tga", 4, 4, 0xFFFFFFFF);
  // Takes index 0, so the table indices of the user textures, 1 to 3, differ from their slots 0, 5
  // and 7.
  ASSERT_EQ(KX_LoadTexture("first.tga"), 0);
  KX_SetTextureStage(2);
  const int32_t rt = KX_CreateRenderTexture(0, 32, 32, "RenderTex");
  KX_SetTextureStage(1);
  const int32_t sm = KX_CreateShadowMapTexture(5, 16, 16, "ShadowMap");
  const int32_t cube = KX_CreateCubeMapTexture(7, 16, 16, "CubeMap");
  ASSERT_EQ(rt, 1);
  ASSERT_EQ(sm, 2);
  ASSERT_EQ(cube, 3);
  // A reference into the slot array, used to follow the same slot through the release, the restore
  // and the freeing.
  const KX_UserTexture& u0 = KX_Globals.UserTextures[0];
  EXPECT_EQ(u0.InUse, 1);
  EXPECT_STREQ(u0.Name, "RenderTex");
  EXPECT_EQ(u0.Stage, 2);
  EXPECT_NE(u0.DepthSurface, nullptr);
  EXPECT_NE(KX_Globals.UserTextures[5].ShadowDepthTexture, nullptr);
  EXPECT_EQ(KX_Globals.UserTextures[7].Kind, 1);
  EXPECT_EQ(KX_Globals.UserTextures[7].CubeTexture, (IDirect3DCubeTexture8*)Tex(cube).DeviceTexture);
  // The name has 32 characters and needs 33 bytes with its terminator. It is refused with -1.
  EXPECT_EQ(KX_CreateRenderTexture(1, 8, 8, "a name of thirty-two characters."), -1);

  // The device is lost: user textures go, the device is reset, they return.
  kxp::d3dtest::ForceDeviceLoss(dev_);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // Has to come before Reset, which fails in Direct3D 8 while resources in the default pool are
  // still held. The table entry goes, but the slot stays in use, and so it can be restored.
  KX_ReleaseUserTextures();
  EXPECT_EQ(KX_FindTexture("RenderTex"), KX_TEXTURE_NOT_FOUND);
  EXPECT_EQ(u0.InUse, 1);
  kxp::d3dtest::EndDeviceLoss(dev_);
  // A copy, because Reset may write to the structure it is given.
  D3DPRESENT_PARAMETERS pp = present_;
  ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
  // Set to a stage that none of the slots uses, so the 2 and 1 found below must come from the
  // slots themselves.
  KX_SetTextureStage(0);
  KX_RestoreUserTextures();
  // The index is the same as before the loss, so numbers held elsewhere, such as in materials,
  // stay good.
  EXPECT_EQ(KX_FindTexture("RenderTex"), rt);
  EXPECT_EQ(KX_FindTexture("ShadowMap"), sm);
  EXPECT_EQ(KX_FindTexture("CubeMap"), cube);
  EXPECT_EQ(Tex(rt).Stage, 2);
  EXPECT_EQ(Tex(sm).Stage, 1);
  EXPECT_EQ(Tex(rt).Width, 32);
  EXPECT_EQ(KX_Globals.TextureStage, 1);  // left at the last slot's stage
  ASSERT_NE(u0.DepthSurface, nullptr);

  // Draw into the render texture, then with it onto the back buffer.
  IDirect3DSurface8 *back = nullptr, *depth = nullptr;
  // This call, the one for the depth surface and GetSurfaceLevel each add a reference, which the
  // Release calls below give back.
  ASSERT_EQ(dev_->GetRenderTarget(&back), D3D_OK);
  ASSERT_EQ(dev_->GetDepthStencilSurface(&depth), D3D_OK);
  IDirect3DSurface8* target = nullptr;
  ASSERT_EQ(static_cast<IDirect3DTexture8*>(Tex(rt).DeviceTexture)->GetSurfaceLevel(0, &target), D3D_OK);
  KX_UserRenderTarget(target, u0.DepthSurface);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
  // The back buffer must be the target again before the texture is drawn with, since a texture
  // cannot be written and sampled at once.
  KX_UserRenderTarget(back, depth);
  target->Release();
  depth->Release();
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
  dev_->BeginScene();
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Only the colour of the back buffer was cleared above, so old depth values must not decide
  // whether the quad shows.
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  KX_Settings.SingleTextureOnly = 1;  // the texture's stage 2 goes to stage 0
  KX_SelectTexture(rt);
  // The quad covers pixels 8 to 40, so (20, 20) shows the red cleared into the texture and (50,
  // 50) keeps the blue background.
  ASSERT_EQ(kxtest::DrawScreenQuad(dev_, 8, 8, 40, 40), D3D_OK);
  dev_->EndScene();
  const D3DCOLOR inside = kxp::d3dtest::ReadPixel(dev_, 20, 20) & 0xFFFFFF;
  const D3DCOLOR outside = kxp::d3dtest::ReadPixel(dev_, 50, 50) & 0xFFFFFF;
  back->Release();
  EXPECT_EQ(inside, 0xFF0000u);
  EXPECT_EQ(outside, 0x0000FFu);

  // Freeing a slot deletes its texture.
  KX_FreeUserTexture(0);
  // Releasing for a lost device left this at 1. Freeing clears it, which gives up the slot for
  // good.
  EXPECT_EQ(u0.InUse, 0);
  EXPECT_EQ(KX_FindTexture("RenderTex"), KX_TEXTURE_NOT_FOUND);
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(TextureLoad, ShadowMapSupportFollowsTheDeviceFormats) {
  EXPECT_EQ(KX_GetShadowMapSupport(), 1);
  KX_Settings.Windowed = 1;  // asked with the desktop's format
  EXPECT_EQ(KX_GetShadowMapSupport(), 1);
  // Copies the profile and changes the depth formats alone, so the drop from 1 to 0 has one cause.
  kxp::d3dtest::CapsProfile p = kxp::d3dtest::CurrentCapsProfile();
  p.depthFormats = {D3DFMT_D16};
  kxp::d3dtest::SetCapsProfile(p);
  EXPECT_EQ(KX_GetShadowMapSupport(), 0);
  kxp::d3dtest::ResetCapsProfile();
}

}  // namespace
