// Moving an instance, with or without a test against the world: the solid
// cylinders of other instances, the octree geometry of meshes and the
// brushes of BSP models, each reported to the touch callbacks.
#include <cmath>
#include <cstring>

#include "KXBSP.h"
#include "KXCL.h"
#include "KXOCT_Octree.h"
#include "KX_Object.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"

namespace {

// BSP models tested in one move at most; further ones are passed over.
constexpr int32_t kMaxBSPCandidates = 512;
// A move that ends with more than this vertical slide speed has left the
// ground it stood on.
constexpr float kAirborneSpeed = 1.0f;
// The point sphere a move without slide response traces through BSP models.
constexpr float kTraceBox[6] = {-1, -1, -1, 1, 1, 1};

enum : int32_t { kContactMover = 1, kContactOther = 2 };

void Touch(OM_Entity* receiver, OM_Entity* other, OM_Contact* contact) {
  const OM_Object* type = receiver->Object;
  if (type && (type->CallbackMask & OM_CALLBACK_TOUCH) && type->Touch) type->Touch(receiver, other, contact);
}

bool HasTouch(const OM_Entity* e) {
  return e->Object && (e->Object->CallbackMask & OM_CALLBACK_TOUCH) && e->Object->Touch;
}

bool IsBSPBacked(const OM_Entity* c) { return ((c->Flags & OM_BSP) && c->BSPEntity) || c->CollisionBSPEntity; }

bool HasOctree(const OM_Entity* c) {
  const KX_Object* mesh = c->Object ? c->Object->LODMeshes[0] : nullptr;
  return mesh && mesh->Collision;
}

KXCL_Cylinder CylinderOf(const OM_Entity* e) {
  KXCL_Cylinder c;
  std::memcpy(c.Position, e->CollisionPos, sizeof c.Position);
  c.Bottom = e->CollisionBottom;
  c.Top = e->CollisionTop;
  c.Radius = e->CollisionRadius;
  return c;
}

// One move's state: the mover, its start S (its position once it has been
// brought next to the camera), the move v as it is cut down, and what the
// candidates gave.
class Move {
 public:
  Move(OM_Entity* mover, float* d) : mover_(mover), d_(d) { std::memcpy(v_, d, sizeof v_); }

  int32_t Run() {
    OM_NodeCoordinateFix(mover_);
    std::memcpy(s_, mover_->Pos, sizeof s_);
    const float height = mover_->CollisionTop - mover_->CollisionBottom;
    KXOCT_SetCollisionEllipse(mover_->CollisionRadius, height, mover_->CollisionRadius);
    KXOCT_ClearColliders();
    if (!ObjectQuadTree) {
      for (OM_Entity* c = Terrain_Globals.Entities; c; c = c->Next) Consider(c);
    } else {
      for (OM_QuadNode* node = mover_->CollisionNode; node; node = node->Parent)
        for (OM_QuadLink* link = node->Links; link; link = link->Next) Consider(link->Instance);
    }
    if (octrees_ > 0) AgainstOctrees();
    AgainstBSPModels();
    std::memcpy(d_, v_, sizeof v_);
    return result_;
  }

 private:
  bool Slides() const { return (mover_->Flags & OM_SLIDE) != 0; }

  void End(float* e) const {
    for (int a = 0; a < 3; ++a) e[a] = s_[a] + v_[a];
  }

  void Stop() { v_[0] = v_[1] = v_[2] = 0; }

  void Consider(OM_Entity* c) {
    if (IsBSPBacked(c)) {
      if (bspCount_ < kMaxBSPCandidates) bsp_[bspCount_++] = c;
      return;
    }
    if (HasOctree(c) && c != mover_) {
      if ((c->Flags & OM_NO_COLLISION) || !c->Entity) return;
      OM_NodeCoordinateFix(c);
      KXOCT_AddEntityToColliders(c->Entity, s_, v_);
      ++octrees_;
      lastOctree_ = c;
      return;
    }
    if ((c->Flags & OM_NO_COLLISION) || c == mover_) return;
    AgainstCylinder(c);
  }

  void AgainstCylinder(OM_Entity* c) {
    OM_NodeCoordinateFix(c);
    std::memcpy(c->CollisionPos, c->Pos, sizeof c->CollisionPos);
    const KXCL_Cylinder fixed = CylinderOf(c), moving = CylinderOf(mover_);
    float e[3], n[3] = {}, t = 1;
    End(e);
    if (!KXCL_RayCheckCylinder(s_, e, &fixed, &moving, n, &t)) return;
    if (!(c->Flags & OM_COLLISION_SOLID)) return;
    contact_.Kind = kContactMover;
    contact_.Fraction = t;
    std::memcpy(contact_.Normal, n, sizeof n);
    std::memcpy(contact_.Position, e, sizeof e);
    Touch(mover_, c, &contact_);
    contact_.Kind = kContactOther;
    Touch(c, mover_, &contact_);
    if (n[1] == 1.0f) result_ = 0;  // standing on the cylinder's top
    if (!Slides()) {
      Stop();
      return;
    }
    // What is left of the move runs along the contact: t (v - (v . N) N).
    const float along = t * (v_[0] * n[0] + v_[1] * n[1] + v_[2] * n[2]);
    for (int a = 0; a < 3; ++a) v_[a] = (e[a] - s_[a]) - n[a] * along;
  }

  void AgainstOctrees() {
    if (Slides()) {
      float p[3];
      std::memcpy(p, s_, sizeof p);
      float across[3] = {v_[0], 0, v_[2]};
      KXOCT_SlidePosition(p, across);
      float up[3] = {0, v_[1], 0};
      const int32_t touched = KXOCT_SlidePosition(p, up);
      for (int a = 0; a < 3; ++a) mover_->SlideVelocity[a] = across[a] + up[a];
      result_ = touched ? 0 : 1;
      for (int a = 0; a < 3; ++a) v_[a] = p[a] - mover_->Pos[a];
      return;
    }
    float p[3], n[3];
    std::memcpy(p, s_, sizeof p);
    if (!KXOCT_TraceCheck(p, v_, n)) return;
    result_ = 1;
    if (!HasTouch(mover_)) return;  // the move is not shortened
    contact_.Kind = kContactMover;
    std::memcpy(contact_.Normal, n, sizeof n);
    std::memcpy(contact_.Position, p, sizeof p);
    Touch(mover_, lastOctree_, &contact_);
    Stop();
  }

  void AgainstBSPModels() {
    for (int32_t i = 0; i < bspCount_; ++i) {
      OM_Entity* c = bsp_[i];
      if (c == mover_) continue;
      OM_NodeCoordinateFix(c);
      KXBSP_Entity* b = c->CollisionBSPEntity ? c->CollisionBSPEntity : c->BSPEntity;
      OM_BSPEntityCoordinateFix(b);
      float e[3];
      End(e);
      if (Slides()) {
        const int32_t r = KXBSP_CollisionCheck(b, s_, e, mover_->BSPBox, Terrain_Globals.BSPStepHeight);
        for (int a = 0; a < 3; ++a) v_[a] = e[a] - s_[a];
        result_ = result_ && r ? 1 : 0;
        if (r == 0) mover_->GroundEntity = c;  // a floor-like surface
        continue;
      }
      float n[3] = {};
      if (KXBSP_TraceCheck(b, s_, e, kTraceBox, n) == 0) continue;
      result_ = 1;
      if (!HasTouch(mover_)) continue;
      contact_.Kind = kContactMover;
      std::memcpy(contact_.Normal, n, sizeof n);
      std::memcpy(contact_.Position, e, sizeof e);
      Touch(mover_, c, &contact_);
      Stop();
    }
  }

  OM_Entity* mover_;
  float* d_;
  float s_[3] = {};
  float v_[3];
  int32_t result_ = 1;
  // Every move starts from an empty contact, so a callback never sees a
  // fraction left from another move.
  OM_Contact contact_ = {};
  int32_t octrees_ = 0;
  OM_Entity* lastOctree_ = nullptr;
  OM_Entity* bsp_[kMaxBSPCandidates];
  int32_t bspCount_ = 0;
};

}  // namespace

int32_t OM_MoveEntityWithCollision(OM_Entity* mover, float* dx, float* dy, float* dz) {
  if (!mover || !dx || !dy || !dz) return 1;
  float d[3] = {*dx, *dy, *dz};
  const int32_t result = Move(mover, d).Run();
  *dx = d[0], *dy = d[1], *dz = d[2];
  return result;
}

int32_t OM_MoveEntity(OM_Entity* e, float dx, float dy, float dz, int32_t collide) {
  if (!e) return 1;
  int32_t result = 1;
  if (collide && !(e->Flags & OM_BSP)) {
    std::memcpy(e->CollisionPos, e->Pos, sizeof e->CollisionPos);
    const float r = e->CollisionRadius;
    const float box[6] = {-r, -r, e->CollisionBottom, r, r, e->CollisionTop};
    std::memcpy(e->BSPBox, box, sizeof box);
    result = OM_MoveEntityWithCollision(e, &dx, &dy, &dz);
    if (result == 1 && std::fabs(e->SlideVelocity[1]) > kAirborneSpeed) e->GroundEntity = nullptr;
  }
  OM_MoveBacking(e, dx, dy, dz);
  OM_ApplyPhysics(e);
  OM_CopyPositionBack(e);
  if (e->CollisionBSPEntity) KXBSP_PositionEntity(e->CollisionBSPEntity, e->Pos[0], e->Pos[1], e->Pos[2]);
  e->VisNode = OM_LinkToQuadTree(e);
  return result;
}
