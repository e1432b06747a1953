// Character entities: what creation makes for each kind of type, placement
// of every layer, the attachment list, box overrides, and types whose models
// or bones are missing.
#include <cstring>

#include "KX_Entity.h"
#include "KX_Object.h"
#include "chars_fixture.h"
#include "engine_blocks.h"

namespace {

using CharsEntity = CharsTest;

// Element i of a 4x4 matrix stored as 16 floats lies on the diagonal when i is 0, 5, 10 or 15,
// which is what i % 5 == 0 picks. The comparison is exact, so it suits matrices that were set to
// identity, not ones that came near it through arithmetic.
bool IsIdentity(const float* m) {
  for (int i = 0; i < 16; ++i)
    if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  return true;
}

// Load returns the index of the new type, so the first archive is Type(0) and the second Type(1).
// The skinned figure must get the arrays that serve a skeleton, while the rigid one must leave
// those pointers null, so code that uses them has to check first.
TEST_F(CharsEntity, CreationMakesWhatEachKindNeeds) {
  ASSERT_EQ(Load(kxchr::SkinnedFigure(), "FIGURE"), 0);
  ASSERT_EQ(Load(kxchr::RigidFigure(), "RIGID"), 1);
  // The type was loaded as "FIGURE", so the lower-case name also checks that the lookup ignores
  // case.
  CHR_CharacterEntity* figure = Create("figure");
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->Type, &Type(0));
  ASSERT_NE(figure->LayerEntities, nullptr);
  EXPECT_NE(figure->LayerEntities[0], nullptr);
  EXPECT_NE(figure->LayerEntities[1], nullptr);
  ASSERT_NE(figure->BonesEntities, nullptr);
  EXPECT_NE(figure->BonesEntities[0], nullptr);
  EXPECT_EQ(figure->BonesEntities[1], nullptr);  // the sword is no skeleton
  EXPECT_EQ(figure->LayerActive[0], 1);
  EXPECT_EQ(figure->LayerActive[1], 1);
  EXPECT_NE(figure->BlendRotations, nullptr);
  ASSERT_NE(figure->UserMatrices, nullptr);
  // The matrices must be usable before anyone fills them: each starts as identity, although
  // UserMatricesOn is still 0.
  for (int b = 0; b < kxchr::figure::kBones; ++b) EXPECT_TRUE(IsIdentity(figure->UserMatrices[b])) << b;
  EXPECT_EQ(figure->UserMatricesOn, 0);
  EXPECT_EQ(figure->Animate, 1);
  EXPECT_EQ(figure->CurrentMotion, kxchr::figure::kIdle);  // motion 0 started
  EXPECT_EQ(figure->Frame, 0.0f);
  // The script gives only the bone's name. The index is looked up when an entity is created, which
  // is why this is read after Create.
  EXPECT_EQ(Type(0).Layers[1].AttachBoneIndex, 2);  // "Hand"

  CHR_CharacterEntity* rigid = Create("RIGID");
  ASSERT_NE(rigid, nullptr);
  EXPECT_EQ(rigid->BonesEntities, nullptr);
  EXPECT_EQ(rigid->BlendRotations, nullptr);
  EXPECT_EQ(rigid->UserMatrices, nullptr);
  EXPECT_EQ(Create("NOBODY"), nullptr);
}

// The position calls must reach both layers, each keeping its own offset, while the getters report
// layer 0 alone.
TEST_F(CharsEntity, EveryLayerMovesAndTheFirstAnswers) {
  // Two layers showing the rigid mesh, the second at an offset.
  kxchr::CharacterScript s;
  kxchr::LayerScript layer;
  layer.mesh = "rigid.kxo";
  layer.anim = "rigid.anm";
  layer.motions = "rigid.mot";
  s.layers = {layer, layer};
  s.layers[1].offset = {1, 2, 3};
  ASSERT_EQ(Load(With(kxchr::RigidFigure(), "TWIN.scr", kxchr::CharacterScriptText(s)), "TWIN"), 0);
  CHR_CharacterEntity* e = Create("TWIN");
  ASSERT_NE(e, nullptr);
  // Position is absolute and move is relative, so layer 0 ends at 10+1, 20+1, 30+1 and layer 1
  // adds its offset 1, 2, 3 to give 12, 23, 34. The later turn and scale must leave those numbers
  // alone: the offset is neither rotated nor doubled.
  CHR_PositionEntity(e, 10, 20, 30);
  CHR_MoveEntity(e, 1, 1, 1);
  CHR_RotateEntityAbs(e, 0, 90, 0);
  CHR_ScaleEntityAbs(e, 2, 2, 2);
  const float want[2][3] = {{11, 21, 31}, {12, 23, 34}};
  for (int i = 0; i < 2; ++i) {
    const KX_Entity* layerEntity = e->LayerEntities[i];
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(layerEntity->Transform.Position[c], want[i][c]) << i;
      EXPECT_EQ(layerEntity->Transform.Scale[c], 2.0f) << i;
    }
    EXPECT_EQ(layerEntity->Transform.Angles[1], 90.0f) << i;
  }
  float position[3];
  CHR_GetEntityPosition(e, position);
  // 31 is the z of layer 0; an answer taken from layer 1 would be 34.
  EXPECT_EQ(position[2], 31.0f);
  // World is rebuilt from Transform here, so the matrix fetched below is compared with an
  // up-to-date one. Its translation sits in elements 12 to 14, hence 11 at matrix[12].
  KX_TransformEntity(e->LayerEntities[0]);
  float matrix[16];
  CHR_GetEntityMatrix(e, matrix);
  EXPECT_EQ(0, std::memcmp(matrix, e->LayerEntities[0]->World, sizeof matrix));
  EXPECT_EQ(matrix[12], 11.0f);
}

// The type's rotation turns each drawn layer once: a rigid layer by its
// entity, a skinned layer by its segments (a segment's matrix is applied
// before the entity's, so turning its entity as well would turn it twice),
// and an attached layer not at all, since it follows its bone.
TEST_F(CharsEntity, TheTypesRotationTurnsEveryLayerOnce) {
  // Takes the archive by value and edits that copy's first entry, the script. The 14 characters
  // replaced are exactly "ROTATION 0 0 0"; the new text is one longer, which the string absorbs.
  const auto turned = [](kxchr::Archive archive) {
    std::string script(archive[0].bytes.begin(), archive[0].bytes.end());
    const size_t at = script.find("ROTATION 0 0 0");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda returns an
    // archive. The if below then keeps npos away from replace.
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) script.replace(at, 14, "ROTATION 0 90 0");
    archive[0].bytes.assign(script.begin(), script.end());
    return archive;
  };
  ASSERT_EQ(Load(turned(kxchr::SkinnedFigure()), "FIGURE"), 0);
  ASSERT_EQ(Load(turned(kxchr::RigidFigure()), "RIGID"), 1);
  ASSERT_EQ(Type(0).Rotation[1], 90.0f);
  CHR_CharacterEntity* figure = Create("FIGURE");
  CHR_CharacterEntity* rigid = Create("RIGID");
  ASSERT_NE(figure, nullptr);
  ASSERT_NE(rigid, nullptr);
  KX_Matrix quarter;
  KX_MatrixRotate(quarter, 0, 90, 0);

  const KX_Entity* skinned = figure->LayerEntities[0];
  EXPECT_EQ(skinned->Transform.Angles[1], 0.0f);
  EXPECT_TRUE(IsIdentity(skinned->Transform.Rotation));
  // The turn must sit in each segment's block, bit for bit the matrix KX_MatrixRotate gives, while
  // the entity above stays unturned.
  for (int32_t s = 0; s < skinned->Object->NumSegments; ++s)
    EXPECT_EQ(0, std::memcmp(skinned->SegmentBlocks[s].Rotation, quarter, sizeof quarter)) << s;
  EXPECT_EQ(figure->LayerEntities[1]->Transform.Angles[1], 0.0f);  // the sword
  EXPECT_TRUE(IsIdentity(figure->LayerEntities[1]->Transform.Rotation));

  const KX_Entity* body = rigid->LayerEntities[0];
  EXPECT_EQ(body->Transform.Angles[1], 90.0f);
  // The rigid case is the reverse: the entity carries both the angle and the matrix, compared here
  // within a small rounding tolerance.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(body->Transform.Rotation[i], quarter[i], 1e-6f) << i;
}

TEST_F(CharsEntity, AttachmentsKeepTheirOrderAndGoWithTheEntity) {
  ASSERT_EQ(Load(kxchr::SkinnedFigure(), "FIGURE"), 0);
  ASSERT_EQ(Load(kxchr::RigidFigure(), "RIGID"), 1);
  // Made after the loads and before the first Create, so the count at the end concerns the
  // entities and their attachment records, not the types, which are still loaded.
  kxtest::EngineBlocks blocks;
  CHR_CharacterEntity* e = Create("FIGURE");
  CHR_CharacterEntity* rigid = Create("RIGID");
  ASSERT_NE(e, nullptr);
  KX_Entity* a = rigid->LayerEntities[0];
  KX_Entity* b = e->LayerEntities[1];
  CHR_AttachEntityToBone(e, a, "hand", 1, 2, 3, 0, 0, 90);  // bones match by their beginning, in any case
  CHR_AttachEntityToBone(e, b, "Arm", 0, 0, 0, 0, 0, 0);
  // A null entity adds no record, which the null Next of the second record confirms below.
  CHR_AttachEntityToBone(e, nullptr, "Arm", 0, 0, 0, 0, 0, 0);
  ASSERT_NE(e->Attachments, nullptr);
  EXPECT_EQ(e->Attachments->Entity, a);
  // "hand" resolves to bone 2, yet BoneName keeps the spelling the caller passed.
  EXPECT_EQ(e->Attachments->Bone, 2);
  EXPECT_STREQ(e->Attachments->BoneName, "hand");
  EXPECT_EQ(e->Attachments->Offset[2], 3.0f);
  EXPECT_EQ(e->Attachments->Rotation[2], 90.0f);
  ASSERT_NE(e->Attachments->Next, nullptr);
  EXPECT_EQ(e->Attachments->Next->Entity, b);
  EXPECT_EQ(e->Attachments->Next->Next, nullptr);

  // Removes the head of the list, so the list pointer itself has to move on to the second record.
  CHR_RemoveAttachedEntity(e, a);
  EXPECT_EQ(e->Attachments->Entity, b);
  CHR_RemoveAttachedEntity(e, a);  // no longer attached: nothing happens
  EXPECT_EQ(e->Attachments->Entity, b);

  // The test's fatal handler returns instead of ending the program, so the attach code runs on
  // after reporting and must still leave the list as it was.
  CHR_AttachEntityToBone(e, a, "Tail", 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Bone not found");
  EXPECT_EQ(Fatals()[0].title, "Tail");
  EXPECT_EQ(e->Attachments->Next, nullptr);  // nothing attached after the handler returned
  CHR_AttachEntityToBone(rigid, a, "Hand", 0, 0, 0, 0, 0, 0);  // no skeleton
  EXPECT_EQ(rigid->Attachments, nullptr);
  // Leaves two records on the list for Free. The entity a is a layer of rigid, so freeing e must
  // drop the record without freeing a, which goes with rigid afterwards.
  CHR_AttachEntityToBone(e, a, "Hand", 0, 0, 0, 0, 0, 0);
  // Freed with the entity, records and all.
  Free(e);
  Free(rigid);
  EXPECT_EQ(blocks.Added(), 0);
}

TEST_F(CharsEntity, ABoxOverrideReplacesTheSegmentsBox) {
  ASSERT_EQ(Load(kxchr::RigidFigure(), "RIGID"), 0);
  // The mesh is read straight after Load, with no entity created: the override is already applied
  // to the type's mesh.
  const KX_Object* mesh = Type(0).Layers[0].Mesh;
  ASSERT_NE(mesh, nullptr);
  const KX_BoundingBox& box = mesh->Segments[1].Box;
  const float k = kxchr::rigid::kBox;
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(box.Extents[a][0], -k);
    EXPECT_EQ(box.Extents[a][1], k);
    EXPECT_EQ(box.Centre[a], 0.0f);
  }
  // Corner order matters to the byte comparison: around the square at z = -k first, then the same
  // way round at z = k.
  const float corners[8][3] = {{-k, -k, -k}, {k, -k, -k}, {k, k, -k}, {-k, k, -k},
                               {-k, -k, k},  {k, -k, k},  {k, k, k},  {-k, k, k}};
  EXPECT_EQ(0, std::memcmp(box.Corners, corners, sizeof corners));
  // The radius is the half-width k, not the distance to a corner, which would be k times the
  // square root of 3.
  EXPECT_EQ(box.Radius, k);
  EXPECT_EQ(mesh->Segments[0].Box.Extents[0][1], kxchr::rigid::kBase);  // no override: the model's own
}

TEST_F(CharsEntity, AMissingModelOrBoneIsFatalAndMakesNoEntity) {
  // The figure's script naming a bone the skeleton lacks.
  kxchr::Archive tail = kxchr::SkinnedFigure();
  std::string script(tail[0].bytes.begin(), tail[0].bytes.end());
  // Both strings are 16 characters long. If the script lacked the text, find would give npos and
  // replace would throw, so the case cannot run on an unchanged script.
  script.replace(script.find("ATTACH_BONE Hand"), 16, "ATTACH_BONE Tail");
  tail[0].bytes.assign(script.begin(), script.end());
  // A missing model is reported under the function's name, a missing bone under the bone's own
  // name.
  struct Case {
    const char* what;
    kxchr::Archive archive;
    const char* message;
    const char* title;
  } cases[] = {
      {"no mesh", Without(kxchr::SkinnedFigure(), "figure.kxo"),
       "Cannot create entity.  Object was probably not loaded", "CHR_InitializeCharacterData"},
      {"no bones", Without(kxchr::SkinnedFigure(), "bones.kxo"),
       "Cannot create bones entity.  Bones Object was probably not loaded", "CHR_InitializeCharacterData"},
      {"a bone the skeleton lacks", tail, "Cannot find requested bone", "Tail"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fatals().clear();
    // Each case loads under its own name, F0 to F2, with the script entry renamed to match,
    // because the types of earlier cases are still loaded when Create looks the name up.
    const std::string name = "F" + std::to_string(n++);
    kxchr::Archive archive = c.archive;
    archive[0].name = name + ".scr";
    // Loading succeeds even with the model or bone missing; only Create notices, reports once and
    // returns null.
    ASSERT_GE(Load(archive, name), 0);
    EXPECT_EQ(Create(name.c_str()), nullptr);
    ASSERT_EQ(Fatals().size(), 1u);
    EXPECT_EQ(Fatals()[0].message, c.message);
    EXPECT_EQ(Fatals()[0].title, c.title);
  }
}

}  // namespace
