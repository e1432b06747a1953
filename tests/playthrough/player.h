// A person at the running game, as the frame hook sees it: a list of steps,
// each run at every Present until it says it is done, that read the picture
// and the sound and queue keys and clicks. Checkpoints log a hash of the
// picture and of the sound heard since the last one, so two runs can be
// compared line by line.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MenuWinMgr;
class Window;

namespace playthrough {

// A picture read back whole: 0xRRGGBB, rows top first.
struct Picture {
  UINT width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(UINT x, UINT y) const { return x < width && y < height ? rgb[size_t{y} * width + x] : 0; }
};

// 64-bit FNV-1a over the bytes.
uint64_t Hash(const void* data, size_t bytes);

class Player;

struct Step {
  std::string name;
  // Presents the step may take; more is a failure that ends the run.
  int frameLimit = 0;
  // Called at each Present until it returns true; the step's next Present
  // then goes to the next step.
  std::function<bool(Player&)> run;
};

class Player {
 public:
  // `name` starts every log line.
  explicit Player(std::string name) : name_(std::move(name)) {}
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void Add(Step step) { steps_.push_back(std::move(step)); }
  // Installs the frame hook; at most `frameCap` Presents before the run is
  // called a failure.
  void Start(uint64_t frameCap);
  // Whether every step ran to its end.
  bool Finished() const { return next_ == steps_.size(); }
  uint64_t Frames() const { return frame_; }
  const std::vector<std::string>& Log() const { return log_; }

  // --- For the steps ---
  IDirect3DDevice8* Device() const { return device_; }
  // Presents since the step began: 0 at its first.
  int Age() const { return age_; }
  // The test clock at this Present, in ticks of 1/60 s.
  double Ticks() const;
  // The pixel of the presented picture, 0xRRGGBB.
  uint32_t Pixel(UINT x, UINT y) const;
  // The presented picture, read back once a Present however often it is
  // asked for; the reference holds until the next Present's read.
  const Picture& ReadPicture();
  // The sound mixed since the step began (interleaved left, right).
  const std::vector<float>& StepMix() const { return stepMix_; }
  // Logs the picture's hash, and the hash of the sound since the last
  // checkpoint; returns the picture (as ReadPicture does).
  const Picture& Checkpoint(const std::string& label);
  // A line of the log (printed as it is written).
  void Note(const std::string& line);
  // Reports the failure of the current step and ends the process: a run
  // that cannot go on has no way back out of the game's loops.
  [[noreturn]] void Fail(const std::string& why);

 private:
  void OnFrame(IDirect3DDevice8* device, uint64_t frame, const std::vector<float>& mix);

  std::string name_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int age_ = 0;
  uint64_t frame_ = 0, frameCap_ = 0;
  IDirect3DDevice8* device_ = nullptr;
  std::vector<float> stepMix_, segmentMix_;
  Picture picture_;
  uint64_t pictureFrame_ = 0;  // the Present picture_ holds, 0 for none
  std::vector<std::string> log_;
};

// --- The game as the steps see it ---

// The menu window manager (the game's one input receiver); null before the
// game made it.
MenuWinMgr* Menus();
// Whether the menus show with this screen in front.
bool ScreenActive(const std::string& screen);
// The active screen's control of that name, or null.
Window* Control(const std::string& name);
// The client area's point under a control's centre.
POINT Centre(const Window& control);
// Whether a level is played: menus hidden, the player placed.
bool Playing();

// --- Steps a person takes ---

// Until `done` holds.
Step WaitFor(std::string name, int frameLimit, std::function<bool()> done);
// The key pressed, held two Presents and let go.
Step Press(int dik);
// The pointer moved onto the active screen's control (at `at` from its
// top-left corner on the design screen, else its centre), its left button
// pressed and let go; fails when the screen has no such control.
Step Click(const std::string& control);
Step Click(const std::string& control, POINT at);

}  // namespace playthrough
