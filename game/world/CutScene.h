// A cut-scene: the camera's path and the path it looks along (which may walk
// a game object), each a Catmull-Rom spline through keys timed in seconds,
// loaded from a scene file of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

class IOArchive;
class Section;

// A story or scene file read whole, in the packed form or the text form;
// null when no archive can be made for it, it has no root or it cannot be
// read (the readers of these files leave their manager or scene empty then).
std::unique_ptr<IOArchive> ReadStoryArchive(const std::string& path, bool packed);

// One key of a path: its point, the time to the next key and the hold at it.
struct CameraKey {
  float X = 0, Y = 0, Z = 0;
  float FrameLen = 0;    // seconds to the next key; never negative or non-finite
  float StopTime = 0;    // seconds the path holds here; never negative or non-finite
  float HoldRemain = 0;  // frame-time units of the hold still to come
};

class CameraTrack {
 public:
  virtual ~CameraTrack() = default;

  // The keys of the section's sub-sections in key order, then Reset. False,
  // with nothing changed, for null.
  bool Load(Section* section);
  // Back to the start: the position is the last key, the track is closed
  // when the last key leads on, and it is active when it has keys.
  void Reset();
  // The frame-time units a second, and Reset.
  void SetTicksPerSecond(int ticks);
  // Moves the time on by t and writes the new point. False when the track is
  // not active or the point did not move; a point equal to the last one
  // finishes the track.
  bool Step(float t, float* position);

  bool IsEmpty() const { return keys_.empty(); }
  bool IsClosed() const { return closed_; }
  bool IsActive() const { return active_; }
  bool IsFinished() const { return finished_; }
  float GetTime() const { return time_; }
  float GetTotalLength() const { return totalLength_; }
  const float* GetPosition() const { return position_; }
  const std::vector<CameraKey>& GetKeys() const { return keys_; }
  // The first and last key's points; null without keys.
  const CameraKey* GetFirstKey() const { return keys_.empty() ? nullptr : &keys_.front(); }
  const CameraKey* GetLastKey() const { return keys_.empty() ? nullptr : &keys_.back(); }

 private:
  // The index clamped to the keys (open) or wrapped past either end (closed).
  int KeyIndex(int index) const;

  std::vector<CameraKey> keys_;  // in file order
  float position_[3] = {0, 0, 0};
  float totalLength_ = 0;  // frame-time units
  int ticksPerSecond_ = 60;
  float time_ = 0;  // frame-time units
  bool closed_ = false;
  bool active_ = false;
  bool finished_ = false;
  int previous_ = 0, current_ = 0, next_ = 0, afterNext_ = 0;
  // Where the last step's search for the time's segment stopped: the key
  // and the time its segment starts at (the lengths before it summed in key
  // order). A time not earlier resumes there, so a step does not add up all
  // the keys behind it again.
  int searchKey_ = 0;
  float searchStart_ = 0;
};

class CutScene {
 public:
  virtual ~CutScene() = default;

  // Reads the scene file (packed or text form). False when it cannot be
  // read, has no root, or lacks "Camera" or "Target"; what was read before
  // the failure stays.
  bool Load(const std::string& fileName, bool packed);
  // Steps both tracks; the points are the tracks' current positions. True
  // only when both moved.
  bool Step(float t, float* cameraPoint, float* targetPoint);

  std::string Name;
  CameraTrack Camera;
  CameraTrack Target;
  std::string EntityName;  // the engine entity the target path walks
  std::string AnimName;    // the motion it plays meanwhile
  bool UsePlayerEntity = false;

 private:
  bool Read(Section* root);
};
