#include "CutScene.h"

#include <cmath>
#include <exception>
#include <memory>

#include "Exception.h"
#include "IOArchive.h"
#include "Section.h"

namespace {

// A time in seconds as the file gives it: what is not a finite, positive
// number counts as no time at all.
float Seconds(const Section* key, const char* name) {
  const float value = key->GetFloat(name);
  return std::isfinite(value) && value > 0 ? value : 0.0f;
}

// A coordinate beyond a float's range would make every later point of the
// path unequal to itself, so that the path never ends: it counts as 0.
float Coordinate(const Section* key, const char* name) {
  const float value = key->GetFloat(name);
  return std::isfinite(value) ? value : 0.0f;
}

}  // namespace

// --- CameraTrack ---

bool CameraTrack::Load(Section* section) {
  if (!section) return false;
  keys_.clear();
  totalLength_ = 0;
  for (const auto& [name, value] : section->Values()) {
    const Section* keySection = value.AsSection();
    if (!keySection) continue;
    CameraKey key;
    key.X = Coordinate(keySection, "X");
    key.Y = Coordinate(keySection, "Y");
    key.Z = Coordinate(keySection, "Z");
    key.FrameLen = Seconds(keySection, "FrameLen");
    key.StopTime = Seconds(keySection, "StopTime");
    keys_.push_back(key);
    totalLength_ += key.FrameLen * static_cast<float>(ticksPerSecond_);
  }
  Reset();
  return true;
}

void CameraTrack::SetTicksPerSecond(int ticks) {
  ticksPerSecond_ = ticks;
  totalLength_ = 0;
  for (const CameraKey& key : keys_) totalLength_ += key.FrameLen * static_cast<float>(ticksPerSecond_);
  Reset();
}

void CameraTrack::Reset() {
  time_ = 0;
  previous_ = current_ = next_ = afterNext_ = 0;
  searchKey_ = 0;
  searchStart_ = 0;
  for (CameraKey& key : keys_) key.HoldRemain = static_cast<float>(ticksPerSecond_) * key.StopTime;
  if (!keys_.empty()) {
    const CameraKey& last = keys_.back();
    position_[0] = last.X;
    position_[1] = last.Y;
    position_[2] = last.Z;
    closed_ = last.FrameLen > 0;
  } else {
    closed_ = false;
  }
  active_ = !keys_.empty();
  finished_ = false;
}

int CameraTrack::KeyIndex(int index) const {
  const int last = static_cast<int>(keys_.size()) - 1;
  if (index < 0) return closed_ ? last : 0;
  if (index > last) return closed_ ? 0 : last;
  return index;
}

bool CameraTrack::Step(float t, float* position) {
  if (!active_) return false;
  time_ += t;
  if (time_ > totalLength_) time_ = totalLength_;

  // The segment the time falls in. Past the last segment the path stands at
  // its end: the last key of an open track, the first key (where the closing
  // segment arrives) of a closed one.
  // With no negative length, every segment before the one the last search
  // stopped at ends at or before its start, so for a time not earlier it
  // cannot hold the time.
  const int count = static_cast<int>(keys_.size());
  int current = count - 1;
  float u = closed_ ? 1.0f : 0.0f;
  if (time_ < searchStart_ || ticksPerSecond_ < 0) {
    searchKey_ = 0;
    searchStart_ = 0;
  }
  float start = searchStart_;
  int i = searchKey_;
  for (; i < count; ++i) {
    const float length = static_cast<float>(ticksPerSecond_) * keys_[static_cast<size_t>(i)].FrameLen;
    if (start + length > time_) {
      current = i;
      u = length > 0 ? (time_ - start) / length : 0.0f;
      break;
    }
    start += length;
  }
  searchKey_ = i;
  searchStart_ = start;
  current_ = current;
  previous_ = KeyIndex(current - 1);
  next_ = KeyIndex(current + 1);
  afterNext_ = KeyIndex(current + 2);

  CameraKey& key = keys_[static_cast<size_t>(current_)];
  if (key.HoldRemain > 0) {
    key.HoldRemain -= t;
    time_ -= t;
    position_[0] = key.X;
    position_[1] = key.Y;
    position_[2] = key.Z;
    if (position) {
      position[0] = key.X;
      position[1] = key.Y;
      position[2] = key.Z;
    }
    return true;
  }

  const CameraKey& p0 = keys_[static_cast<size_t>(previous_)];
  const CameraKey& p1 = key;
  const CameraKey& p2 = keys_[static_cast<size_t>(next_)];
  const CameraKey& p3 = keys_[static_cast<size_t>(afterNext_)];
  const float u2 = u * u;
  const float u3 = u2 * u;
  const float h00 = 2 * u3 - 3 * u2 + 1;
  const float h10 = u3 - 2 * u2 + u;
  const float h01 = -2 * u3 + 3 * u2;
  const float h11 = u3 - u2;
  auto spline = [&](float CameraKey::*axis) {
    return h00 * (p1.*axis) + h10 * ((p2.*axis) - (p0.*axis)) / 2 + h01 * (p2.*axis) +
           h11 * ((p3.*axis) - (p1.*axis)) / 2;
  };
  const float point[3] = {spline(&CameraKey::X), spline(&CameraKey::Y), spline(&CameraKey::Z)};
  // Keys far apart can still overflow the spline's sums; a point that is no
  // number ends the path rather than moving it for ever.
  const bool finite = std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2]);
  const bool moved = finite && (point[0] != position_[0] || point[1] != position_[1] || point[2] != position_[2]);
  finished_ = !moved;
  for (int i = 0; i < 3; ++i) {
    if (finite) position_[i] = point[i];
    if (position) position[i] = position_[i];
  }
  return moved;
}

// --- CutScene ---

std::unique_ptr<IOArchive> ReadStoryArchive(const std::string& path, bool packed) {
  std::unique_ptr<IOArchive> archive(packed ? static_cast<IOArchive*>(CreateFileIOArchive(path))
                                            : CreateTextFileIOArchive(path));
  if (!archive || !archive->root) return nullptr;
  try {
    archive->Read();
  } catch (const Exception&) {
    return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return archive;
}

bool CutScene::Load(const std::string& fileName, bool packed) {
  // An unreadable file leaves an empty scene, which does not play.
  const std::unique_ptr<IOArchive> archive = ReadStoryArchive(fileName, packed);
  return archive && Read(archive->root.get());
}

bool CutScene::Read(Section* root) {
  // The name comes first, so that a scene without its paths is still known
  // by it.
  Name = root->GetString("Name");
  Section* camera = root->GetSection("Camera");
  Section* target = root->GetSection("Target");
  if (!camera || !target) return false;
  Camera.Load(camera);
  EntityName = target->GetString("EntityName");
  AnimName = target->GetString("AnimName");
  UsePlayerEntity = target->GetBool("UsePlayerEntity");
  Target.Load(target);
  return true;
}

bool CutScene::Step(float t, float* cameraPoint, float* targetPoint) {
  for (int i = 0; i < 3; ++i) {
    cameraPoint[i] = Camera.GetPosition()[i];
    targetPoint[i] = Target.GetPosition()[i];
  }
  const bool cameraMoved = Camera.Step(t, cameraPoint);
  const bool targetMoved = Target.Step(t, targetPoint);
  return cameraMoved && targetMoved;
}
