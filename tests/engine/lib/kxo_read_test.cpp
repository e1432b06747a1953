// The KXO reader on files the writer made and the tests edited or composed:
// the flags, the material block, the tables' limits and broken files.
#include "KX_Log.h"
#include "engine_blocks.h"
#include "kxo_fixture.h"

// Feeds byte images to KX_LoadKXO and checks both the returned object and what the load left in
// KX_Globals. The bytes come from saving BuildSample's object or from Compose, and LoadBytes
// writes them to in.kxo before loading. Materials, textures and cameras outlive KX_FreeObject, so
// a test that loads again and needs empty tables must call ClearTables itself; the fixture clears
// them between tests. Objects belong to the test and are freed there.
class KxoReadTest : public KxoTest {};

TEST_F(KxoReadTest, AFileOfAnotherKindLeavesEveryTableAlone) {
  KX_Object* object = BuildSample();
  Bytes b = Save(object, 0);
  KX_FreeObject(object);
  // Taken after the save: the sample's material table and its one camera are still in place once
  // its object is freed, so they show whether the refused load touched anything.
  const int32_t materials = KX_Globals.MaterialCount;
  // Ids are little-endian, so changing the low byte turns the file chunk's 0x0303 into 0x0304.
  b[0] = 0x04;  // the first chunk is no longer the file chunk
  EXPECT_EQ(LoadBytes(b), nullptr);
  EXPECT_EQ(KX_Globals.MaterialCount, materials);
  // The sample's camera is still alone in the list; one read from the refused file would have been
  // linked after it.
  EXPECT_EQ(KX_Globals.CameraList->Next, nullptr);
  EXPECT_EQ(KX_LoadKXO("missing.kxo", 0), nullptr);
  EXPECT_EQ(KX_LoadKXO(nullptr, 0), nullptr);
}

TEST_F(KxoReadTest, UnknownChunksAreSkippedWhole) {
  const Bytes b = Compose([](KXO_Writer& w) {
    // Unknown ids stand at both levels, here before the segment block and again between a
    // segment's name and its geometry. A reader that did not step by the chunk's length would take
    // the payload for the next header and lose the triangle.
    Chunk(w, 0x7777, [&] { w.U32(0xDEADBEEF); });
    Segments(w, 1, [&] {
      Chunk(w, KXO_SEG_NAME, [&] { w.String("only"); });
      Chunk(w, 0x1ABC, [&] { w.U32(99); });
      Triangle(w);
    });
  });
  KX_Object* object = LoadBytes(b);
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->Segments[0].Name, "only");
  EXPECT_EQ(object->Segments[0].NumFaces, 1);
  // Without any key in the file the last frame stays at -1, which is distinct from an animation
  // ending at frame 0.
  EXPECT_EQ(object->LastFrame, -1);
  KX_FreeObject(object);
}

TEST_F(KxoReadTest, FlagsKeepTheFileMaterialNumbersOrLoadNoTextures) {
  KX_Object* object = BuildSample();
  const Bytes b = Save(object, 0);
  KX_FreeObject(object);
  ClearTables();

  // Flag 1 after a load that read materials: nothing is added, faces keep file numbers.
  KX_Object* first = LoadBytes(b);
  // The count after a load that did read materials is the baseline; the second load must leave it
  // as it is.
  const int32_t count = KX_Globals.MaterialCount;
  KX_Object* kept = LoadBytes(b, KX_KXO_KEEP_MATERIALS);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(KX_Globals.MaterialCount, count);
  // In the sample these two faces use table slots 1 and 2. The free slot 0 is not written, so the
  // file numbers them 0 and 1, and with this flag those numbers are not mapped back to slots.
  EXPECT_EQ(kept->Segments[0].Faces[0].Material, 0);  // "wood" is the file's material 0
  EXPECT_EQ(kept->Segments[0].Faces[1].Material, 1);
  KX_FreeObject(kept);
  KX_FreeObject(first);

  // Flag 4: no texture loads and every slot of the file names texture 0.
  ClearTables();
  // The tables have to be empty here: a "wood" left from the first load would be reused unchanged,
  // and a stone.tga already loaded would still be found.
  KX_Object* bare = LoadBytes(b, KX_KXO_NO_TEXTURES);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(KX_FindTexture("stone.tga"), KX_TEXTURE_NOT_FOUND);
  const KX_Material& wood = KX_Globals.MaterialTable[KX_FindMaterial("wood")];
  EXPECT_EQ(wood.Texture, 0);
  EXPECT_EQ(wood.StageTextures[0], 0);
  KX_FreeObject(bare);
}

TEST_F(KxoReadTest, MaterialsInheritFindExistingNamesAndMapFaces) {
  // Slot 1 is filled before the load so that the file's third material meets a name already in the
  // table.
  KX_AllocMaterials(2);
  KX_Globals.MaterialTable[1] = NamedMaterial("known", 0);
  KX_Globals.MaterialTable[1].Method = 5;
  const Bytes b = Compose([](KXO_Writer& w) {
    Chunk(w, KXO_MATERIALS, [&] {
      Material(w, "red", [&] {
        Chunk(w, KXO_MAT_COLOR, [&] {
          w.F32(200), w.F32(10), w.F32(20), w.F32(128);
        });
        Chunk(w, KXO_MAT_BUMP, [&] {
          w.F32(0.5f), w.F32(1), w.F32(2), w.F32(3), w.F32(4);
        });
      });
      // With just a name and an end chunk, this material has to take its colour from the one
      // before it: 200 for the first component and 128 for alpha, as written for "red".
      Material(w, "alsored");  // no colour of its own
      Material(w, "known", [&] { Chunk(w, KXO_MAT_METHOD, [&] { w.U32(9); }); });
      Material(w, "a-name-of-twenty-six-chars");
    });
    Segments(w, 1, [&] {
      Chunk(w, KXO_SEG_NAME, [&] { w.String("s"); });
      // The file has four materials, numbered 0 to 3, so 600 falls back to 0, which then maps to
      // the table slot that "red" was given.
      Triangle(w, 600);  // beyond every material number: material 0
    });
  });
  KX_Object* object = LoadBytes(b);
  ASSERT_NE(object, nullptr);
  const int32_t red = KX_FindMaterial("red"), alsoRed = KX_FindMaterial("alsored");
  ASSERT_GE(red, 0);
  ASSERT_GE(alsoRed, 0);
  const KX_Material& m = KX_Globals.MaterialTable[alsoRed];
  EXPECT_EQ(m.Color[0], 200);
  EXPECT_EQ(m.Alpha, 128);
  EXPECT_EQ(KX_Globals.MaterialTable[red].BumpScale, 0.5f);
  EXPECT_EQ(KX_Globals.MaterialTable[red].BumpMatrix[0], 1);
  // The file gives "known" method 9, but a name match keeps the table's entry, so the 5 set above
  // must survive.
  EXPECT_EQ(KX_Globals.MaterialTable[1].Method, 5);  // the existing "known" is used unchanged
  EXPECT_GE(KX_FindMaterial("a-name-of-twenty-si"), 0);  // cut to 19 characters
  EXPECT_EQ(KX_FindMaterial("a-name-of-twenty-six-chars"), KX_MATERIAL_NOT_FOUND);
  EXPECT_EQ(object->Segments[0].Faces[0].Material, red);  // file material 0
  KX_FreeObject(object);
}

// Vertex and face records come back field for field, each face's
// coordinates scaled by its own material's texture while the faces'
// materials alternate.
TEST_F(KxoReadTest, RecordsComeBackFieldForFieldWithEachFacesOwnScale) {
  const int32_t stone = KX_LoadTexture("stone.tga");
  ASSERT_GE(stone, 0);
  // The composed file has no material block, so face numbers 0 and 1 refer directly to these two
  // slots, one with a texture and one without.
  KX_AllocMaterials(2);
  KX_Globals.MaterialTable[0] = NamedMaterial("textured", stone);
  KX_Globals.MaterialTable[1] = NamedMaterial("bare", -1);
  // File units to coordinates: 255 times the texture's scale, 255 without one.
  const float scaleU[2] = {255.0f * KX_Globals.Textures[stone].UScale, 255.0f};
  const float scaleV[2] = {255.0f * KX_Globals.Textures[stone].VScale, 255.0f};
  // Five faces alternate materials 0, 1, 0, 1, 0, so a scale carried over from the previous face
  // shows up at once. Corners are (f + c) % 4, which wraps: face 2 uses vertices 2, 3 and 0.
  constexpr int kVertices = 4, kFaces = 5;
  const Bytes b = Compose([&](KXO_Writer& w) {
    Segments(w, 1, [&] {
      Chunk(w, KXO_SEG_NAME, [&] { w.String("s"); });
      Chunk(w, KXO_SEG_VERTICES, [&] {
        w.U32(kVertices);
        for (int v = 0; v < kVertices; ++v) {
          w.F32(float(v) + 0.5f), w.F32(-float(v)), w.F32(2.0f * float(v));
          // Negative normals are stored as 16-bit two's complement: -1 goes out as 0xFFFF and must
          // come back as -1, not 65535.
          w.U16(uint16_t(v)), w.U16(uint16_t(-v)), w.U16(1024);
        }
      });
      Chunk(w, KXO_SEG_FACES, [&] {
        w.U32(kFaces);
        for (int f = 0; f < kFaces; ++f) {
          w.U16(uint16_t(f % 2)), w.U16(uint16_t(1 - f % 2));
          for (int c = 0; c < 3; ++c) w.U32(uint32_t((f + c) % kVertices));
          for (int c = 0; c < 3; ++c) w.F32(0.25f * float(f + c));
          for (int c = 0; c < 3; ++c) w.F32(1.0f - 0.125f * float(c));
          // The offset 16 * f + c differs for each corner, for example 33 for face 2, corner 1, so
          // swapped corners or faces are noticed.
          for (int c = 0; c < 3; ++c) w.U32(0xFFC01234u + uint32_t(16 * f + c));
          w.U16(uint16_t(f)), w.U16(uint16_t(-f)), w.U16(uint16_t(1000 + f));
          w.U8(uint8_t(f));
          w.U16(uint16_t(0x1234 + f));
        }
      });
    });
  });
  KX_Object* object = LoadBytes(b);
  ASSERT_NE(object, nullptr);
  const KX_Segment& seg = object->Segments[0];
  ASSERT_EQ(seg.NumVertices, kVertices);
  for (int v = 0; v < kVertices; ++v) {
    SCOPED_TRACE(v);
    const KX_Vertex& x = seg.Vertices[v];
    EXPECT_EQ(x.Position[0], float(v) + 0.5f);
    EXPECT_EQ(x.Position[1], -float(v));
    EXPECT_EQ(x.Position[2], 2.0f * float(v));
    EXPECT_EQ(x.Normal[0], v);
    EXPECT_EQ(x.Normal[1], -v);
    EXPECT_EQ(x.Normal[2], 1024);
    // Each vertex points at the entry of the segment's Transformed array with its own index.
    EXPECT_EQ(x.Transformed, &seg.Transformed[v]);
  }
  ASSERT_EQ(seg.NumFaces, kFaces);
  for (int f = 0; f < kFaces; ++f) {
    SCOPED_TRACE(f);
    const KX_Face& x = seg.Faces[f];
    const int m = f % 2;
    EXPECT_EQ(x.Material, m);
    EXPECT_EQ(x.Material2, 1 - m);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(x.CornerIndex[c], (f + c) % kVertices);
      EXPECT_EQ(x.Corners[c], &seg.Vertices[(f + c) % kVertices]);
      // Compared exactly, so the grouping matters: 255 and the texture's scale are multiplied
      // first, then the coordinate. Another order could differ in the last bit.
      EXPECT_EQ(x.U[c], 0.25f * float(f + c) * scaleU[m]);
      EXPECT_EQ(x.V[c], (1.0f - 0.125f * float(c)) * scaleV[m]);
      EXPECT_EQ(x.Shade[c].Color, 0xFFC01234u + uint32_t(16 * f + c));
    }
    EXPECT_EQ(x.Normal[0], f);
    EXPECT_EQ(x.Normal[1], -f);
    EXPECT_EQ(x.Normal[2], 1000 + f);
    EXPECT_EQ(x.FaceFlags, f);
    EXPECT_EQ(x.SourceFlags, 0x1234 + f);
  }
  KX_FreeObject(object);
}

TEST_F(KxoReadTest, TextureNumbersBeyondTheFileAndFailedTexturesLoadAsMissing) {
  const Bytes b = Compose([](KXO_Writer& w) {
    Chunk(w, KXO_TEXTURES, [&] {
      w.U16(2);
      w.String("some\\folder\\stone.tga");  // the folder is dropped
      w.String("absent.tga");
    });
    Chunk(w, KXO_MATERIALS, [&] {
      Material(w, "m", [&] {
        Chunk(w, KXO_MAT_TEXTURE, [&] { w.U32(0); });
        // Seven stage numbers: 1 names the texture that cannot be loaded, 2 is just past the valid
        // 0 and 1, and the other five carry the no-texture marker. All must end as
        // KX_TEXTURE_NOT_FOUND.
        Chunk(w, KXO_MAT_STAGES, [&] {
          w.U32(1);
          w.U32(2);
          for (int i = 0; i < 5; ++i) w.U32(kKXONoTexture);
        });
      });
    });
  });
  KX_Object* object = LoadBytes(b);
  ASSERT_NE(object, nullptr);
  const KX_Material& m = KX_Globals.MaterialTable[KX_FindMaterial("m")];
  // The file's texture number 0 is translated to the slot stone.tga received in the global table.
  EXPECT_EQ(m.Texture, KX_FindTexture("stone.tga"));
  EXPECT_EQ(m.StageTextures[0], KX_TEXTURE_NOT_FOUND);  // failed to load
  EXPECT_EQ(m.StageTextures[1], KX_TEXTURE_NOT_FOUND);  // beyond the file's two
  EXPECT_EQ(m.StageTextures[6], KX_TEXTURE_NOT_FOUND);
  KX_FreeObject(object);
}

TEST_F(KxoReadTest, LongStringsAreCutAndTheFieldsAfterThemStillRead) {
  const std::string longName(100, 'n');
  const Bytes b = Compose([&](KXO_Writer& w) {
    Chunk(w, KXO_OBJECT_NAME, [&] { w.String(longName.c_str()); });
    Segments(w, 1, [&] {
      Chunk(w, KXO_SEG_NAME, [&] { w.String(longName.c_str()); });
      Chunk(w, KXO_SEG_FLAGS, [&] { w.U32(0x200); });
    });
    Chunk(w, KXO_VERTEX_SHADERS, [&] {
      w.U16(1);
      w.String(longName.c_str());  // read past, never taken as the sizes after it
      w.U32(1), w.U32(0);
      // Each text is preceded by its length including the terminating zero: 7 for "vs.1.1" and 1
      // for an empty text.
      for (const char* text : {"vs.1.1", "", ""}) {
        w.U32(uint32_t(std::strlen(text) + 1));
        w.String(text);
      }
      w.U32(1);
      for (int i = 0; i < kKXOConstantSize; ++i) w.U8(0);
    });
  });
  KX_Object* object = LoadBytes(b);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(std::string(object->Name), std::string(79, 'n'));
  EXPECT_EQ(std::string(object->Segments[0].Name), std::string(79, 'n'));
  EXPECT_EQ(object->Segments[0].Flags, 0x200u);
  KX_FreeObject(object);
}

TEST_F(KxoReadTest, ACameraTakesItsLastKeyFrameFromItsOwnKeys) {
  const Bytes b = Compose([](KXO_Writer& w) {
    Chunk(w, KXO_CAMERA, [&] {
      // The fixed camera record ends in two 32-bit fields written separately below, hence the 8
      // bytes fewer here.
      for (int i = 0; i < kKXOCameraSize - 8; ++i) w.U8(0);
      w.U32(2);  // keys
      w.U32(0);
      // The larger frame comes first, so taking the final key's frame would give 9 instead of 25.
      for (int32_t frame : {25, 9}) {
        w.U32(uint32_t(frame));
        w.U16(0);
        for (int i = 0; i < 13; ++i) w.F32(1);
      }
    });
  });
  KX_Object* object = LoadBytes(b);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(KX_Globals.CameraList, nullptr);
  EXPECT_EQ(KX_Globals.CameraList->LastKeyFrame, 25);
  // Camera keys do not count towards the object's own last frame.
  EXPECT_EQ(object->LastFrame, -1);
  KX_FreeObject(object);
}

TEST_F(KxoReadTest, AFilesCamerasJoinTheListsEndInFileOrder) {
  const Bytes b = Compose([](KXO_Writer& w) {
    for (int32_t frame : {25, 26, 27}) {
      Chunk(w, KXO_CAMERA, [&] {
        for (int i = 0; i < kKXOCameraSize - 8; ++i) w.U8(0);
        w.U32(1);  // keys
        w.U32(0);
        w.U32(uint32_t(frame));
        w.U16(0);
        for (int i = 0; i < 13; ++i) w.F32(1);
      });
    }
  });
  // Recording the list first lets the checks tell old cameras from new ones: the old must remain a
  // prefix, in order, with the file's three behind them.
  std::vector<KX_Camera*> before;
  for (KX_Camera* c = KX_Globals.CameraList; c; c = c->Next) before.push_back(c);
  KX_Object* object = LoadBytes(b);
  ASSERT_NE(object, nullptr);
  std::vector<KX_Camera*> after;
  for (KX_Camera* c = KX_Globals.CameraList; c; c = c->Next) after.push_back(c);
  ASSERT_EQ(after.size(), before.size() + 3);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  // Adding at the head would reverse the order and put frame 27 first.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(after[before.size() + i]->LastKeyFrame, 25 + i);
  KX_FreeObject(object);
}

// Each file is refused whole: null, no block of the object left, and the
// engine still usable for the next load.
TEST_F(KxoReadTest, BrokenFilesAreRefused) {
  using Body = std::function<void(KXO_Writer&)>;
  // Opens a one-segment block with the name already given, so a case is refused for its own defect
  // and not for data before the first name.
  const auto seg = [](KXO_Writer& w, const std::function<void()>& more) {
    Segments(w, 1, [&] {
      Chunk(w, KXO_SEG_NAME, [&] { w.String("s"); });
      more();
    });
  };
  struct Case {
    const char* what;
    Body body;
  } cases[] = {
      {"a nested chunk shorter than its header",
       [&](KXO_Writer& w) { seg(w, [&] { w.U16(KXO_SEG_FLAGS), w.U32(3); }); }},
      {"a top-level chunk of length 3", [](KXO_Writer& w) { w.U16(0x0100), w.U32(3); }},
      {"more textures than the table",
       [](KXO_Writer& w) { Chunk(w, KXO_TEX_OPTION, [&] { w.U16(257); for (int i = 0; i < 257; ++i) w.U8(0); }); }},
      {"eight coordinate sets",
       [&](KXO_Writer& w) { seg(w, [&] { Triangle(w); Chunk(w, KXO_UVSETS, [&] { w.U32(8); for (int i = 0; i < 8 * 6; ++i) w.F32(0); }); }); }},
      {"more segment names than the count",
       [](KXO_Writer& w) {
         // The count announces one segment, so the second name has no segment to open.
         Segments(w, 1, [&] {
           for (const char* n : {"a", "b"}) Chunk(w, KXO_SEG_NAME, [&] { w.String(n); });
         });
       }},
      {"segment data before the first name",
       [](KXO_Writer& w) { Segments(w, 1, [&] { Chunk(w, KXO_SEG_FLAGS, [&] { w.U32(1); }); }); }},
      {"a corner beyond the vertices", [&](KXO_Writer& w) { seg(w, [&] { Triangle(w, 0, 3); }); }},
      {"faces before vertices",
       [&](KXO_Writer& w) {
         // The face record has its full size, and its zero corners fail because the segment has no
         // vertices yet.
         seg(w, [&] { Chunk(w, KXO_SEG_FACES, [&] { w.U32(1); for (int i = 0; i < kKXOFaceSize; ++i) w.U8(0); }); });
       }},
      {"more vertices than the chunk's bytes",
       [&](KXO_Writer& w) { seg(w, [&] { Chunk(w, KXO_SEG_VERTICES, [&] { w.U32(0x10000000); }); }); }},
      {"a segment count beyond the block's bytes",
       [](KXO_Writer& w) { Segments(w, 0x40000000, [] {}); }},
      {"vertices given twice", [&](KXO_Writer& w) { seg(w, [&] { Triangle(w); Triangle(w); }); }},
      {"a link beyond the segments",
       [&](KXO_Writer& w) { seg(w, [&] { Chunk(w, KXO_SEG_LINKS, [&] { w.U32(1), w.U32(kKXONoSegment), w.U32(kKXONoSegment); }); }); }},
      {"a segment its own parent",
       [&](KXO_Writer& w) { seg(w, [&] { Chunk(w, KXO_SEG_LINKS, [&] { w.U32(kKXONoSegment), w.U32(kKXONoSegment), w.U32(0); }); }); }},
      {"a child and sibling loop",
       [](KXO_Writer& w) {
         Segments(w, 2, [&] {
           for (uint32_t s = 0; s < 2; ++s) {
             Chunk(w, KXO_SEG_NAME, [&] { w.String("s"); });
             Chunk(w, KXO_SEG_LINKS, [&] {
               // The fields are child, sibling and parent. Segment 0 has child 1 and segment 1 has
               // sibling 0: both numbers are in range, but a walk would go 0, 1, 0 without end.
               w.U32(s == 0 ? 1 : kKXONoSegment), w.U32(s == 1 ? 0 : kKXONoSegment), w.U32(kKXONoSegment);
             });
           }
         });
       }},
      {"a progressive mesh of another count",
       [&](KXO_Writer& w) { seg(w, [&] { Triangle(w); Chunk(w, KXO_SEG_PMESH, [&] { w.U32(2); for (int i = 0; i < 5; ++i) w.U32(0); }); }); }},
      {"a progressive-mesh entry beyond the vertices",
       [&](KXO_Writer& w) {
         seg(w, [&] {
           Triangle(w);
           // The count 3 matches the triangle's vertices and the seven words fit it, which leaves
           // the 7, beyond vertices 0 to 2, as the defect.
           Chunk(w, KXO_SEG_PMESH, [&] { w.U32(3); for (uint32_t v : {0u, 0u, 7u, 0u, 1u, 2u, 1u}) w.U32(v); });
         });
       }},
      {"keys beyond the chunk",
       [&](KXO_Writer& w) { seg(w, [&] { Chunk(w, KXO_SEG_ROTKEYS, [&] { w.U32(2); for (int i = 0; i < kKXORotKeySize; ++i) w.U8(0); }); }); }},
      {"a shader text beyond its chunk",
       [](KXO_Writer& w) { Chunk(w, KXO_PIXEL_SHADERS, [&] { w.U16(1), w.String("p"), w.U32(0), w.U32(1000); }); }},
      {"a camera with keys beyond its chunk",
       [](KXO_Writer& w) { Chunk(w, KXO_CAMERA, [&] { for (int i = 0; i < kKXOCameraSize - 8; ++i) w.U8(0); w.U32(5), w.U32(0); }); }},
      {"a name without its end", [](KXO_Writer& w) { Chunk(w, KXO_OBJECT_NAME, [&] { w.U8('x'); }); }},
  };
  for (const Case& c : cases) {
    const Bytes bytes = Compose(c.body);
    // Counting starts once the bytes are composed, so Added() reflects the load, and zero means
    // that whatever was read before the defect was released again.
    kxtest::EngineBlocks blocks;
    EXPECT_EQ(LoadBytes(bytes), nullptr) << c.what;
    EXPECT_EQ(KX_Globals.CameraList, nullptr) << c.what;
    EXPECT_EQ(blocks.Added(), 0) << c.what;
  }
  // The tables still serve a sound file.
  KX_Object* sound = LoadBytes(Compose([&](KXO_Writer& w) { seg(w, [&] { Triangle(w); }); }));
  ASSERT_NE(sound, nullptr);
  KX_FreeObject(sound);
}

TEST_F(KxoReadTest, AZeroLengthTopLevelChunkIsAFatalErrorAndEndsTheLoad) {
  const Bytes b = Compose([](KXO_Writer& w) {
    w.U16(KXO_OBJECT_NAME);
    // A length counts the chunk's own six header bytes. Stepping on by zero would stay at the same
    // chunk forever, so the load has to stop here.
    w.U32(0);
  });
  EXPECT_EQ(LoadBytes(b), nullptr);
  // Exactly one report: the load must end at the first one and not meet the same chunk again.
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Error in file format");
  EXPECT_EQ(Fatals()[0].title, "LoadKXO");
}

TEST_F(KxoReadTest, ChunksEndingBeyondTheirContainerEndIt) {
  const Bytes b = Compose([](KXO_Writer& w) {
    Segments(w, 1, [&] {
      Chunk(w, KXO_SEG_NAME, [&] { w.String("s"); });
      // Written by hand because Chunk would give it a length matching its payload.
      w.U16(KXO_SEG_FLAGS);
      w.U32(1000);  // ends beyond the block: skipped unread with all after it
      w.U32(7);
    });
    // Still reached, because the step past the segment block uses the block's own length and not
    // that of the overlong chunk inside it.
    Chunk(w, KXO_OBJECT_NAME, [&] { w.String("after"); });
  });
  KX_Object* object = LoadBytes(b);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Segments[0].Flags, 0u);
  EXPECT_STREQ(object->Name, "after");
  KX_FreeObject(object);
}

TEST_F(KxoReadTest, EveryTruncationAndByteFlipIsReadSafely) {
  KX_Object* sample = BuildSample();
  const Bytes b = Save(sample, 0);
  KX_FreeObject(sample);
  ClearTables();
  // Removes the object and cameras after every attempt, while materials and textures stay in the
  // tables for the next one. The result is noted before the object is freed, and the free also
  // runs with null when the input was refused.
  const auto loadOnce = [](const Bytes& bytes) {
    KX_Object* o = LoadBytes(bytes);
    const bool ok = o != nullptr;
    KX_FreeObject(o);
    while (KX_Globals.CameraList) KX_DeleteCamera(KX_Globals.CameraList);
    return ok;
  };
  int loaded = 0;
  // Runs from the empty file up to and including the whole one, so at least the last length must
  // load, which the check on loaded confirms.
  for (size_t n = 0; n <= b.size(); ++n) loaded += loadOnce(Bytes(b.begin(), b.begin() + std::ptrdiff_t(n)));
  EXPECT_GT(loaded, 0);
  for (size_t i = 0; i < b.size(); ++i) {
    // A fresh copy keeps the damage to one byte at a time, with all eight bits inverted: 0x03
    // becomes 0xFC. The result is ignored, since a changed coordinate may well load; what counts
    // is that the call returns.
    Bytes flipped = b;
    flipped[i] ^= 0xFF;
    loadOnce(flipped);
  }
}
