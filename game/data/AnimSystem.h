// Which motions and sounds belong to an item for each motion type and each
// weapon it may hold.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

class Section;

namespace gb {

class BackendItem;

// Motion types.
enum MotionType : std::int32_t {
  MT_IDLE = 0,
  MT_WALK = 1,
  MT_ATTACK = 2,
  MT_DAMAGE = 3,
  MT_DIE = 4,
  MT_BODY = 5,
  MT_STAND_STILL = 6,
  MT_RUN = 7,
  MT_DEFENSE = 8,
  MT_JUMP = 9,
  MT_SWIM = 10,
  MT_SWIM_DAMAGE = 11,
  MT_SWIM_DIE = 12,
  MT_DIVE = 13,
  MT_STRIFE_LEFT = 14,
  MT_STRIFE_RIGHT = 15,
  MT_BACK_STEP = 16,
  MT_SWIM_BODY = 17,
  MT_COUNT = 18,
};

// "IDLE" ... "SWIM BODY", indexed by motion type.
extern const char* const MotionTypeNames[MT_COUNT];

// The weapon name of the base attack.
extern const char* const DefaultWeaponName;  // "DEFAULT WEAPON"

// Motion type -> weapon name -> names, in insertion order.
using AnimTable = std::map<std::int32_t, std::map<std::string, std::list<std::string>>>;

class AnimSystem {
 public:
  explicit AnimSystem(BackendItem* owner) : owner_(owner) {}
  AnimSystem(const AnimSystem& source, BackendItem* owner)
      : owner_(owner), Motions(source.Motions), Sounds(source.Sounds) {}
  AnimSystem(const AnimSystem&) = delete;
  AnimSystem& operator=(const AnimSystem&) = delete;
  virtual ~AnimSystem() { Clear(); }

  virtual void Load(Section* section);
  virtual void Save(Section* section);
  virtual void LoadTable(AnimTable& table, Section* section);
  virtual void SaveTable(const AnimTable& table, Section* section);

  void Clear();
  // Append to out; nothing when the type or the weapon is absent.
  void GetMotions(std::int32_t type, const std::string& weapon, std::list<std::string>& out) const;
  void GetSounds(std::int32_t type, const std::string& weapon, std::list<std::string>& out) const;
  void GetWeaponNames(std::int32_t type, std::list<std::string>& out) const;

  BackendItem* GetOwner() const { return owner_; }

 private:
  BackendItem* owner_;

 public:
  AnimTable Motions;
  AnimTable Sounds;
};

}  // namespace gb
