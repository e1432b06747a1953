/*
 * Plays the game from a list of steps, advanced by a hook that runs once for each picture. OnFrame
 * collects the sound, runs the current step and moves on when the step reports that it is done;
 * the age counts the pictures since the step began. Steps press keys and click at set ages, or
 * wait for a state of the game. A step or run over its limit ends in Fail, and Checkpoint logs
 * hashes by which two runs can be compared.
 */
#include "player.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "GameApp.h"
#include "ItemManager.h"
#include "MenuWinMgr.h"
#include "Window.h"
#include "datawriters/PngFile.h"
#include "kxp/clock_test.h"
#include "kxp/d3d_test.h"
#include "kxp/frame_test.h"
#include "kxp/input_test.h"
#include "kxp/window_test.h"

namespace playthrough {

// FNV-1a in 64 bits: each byte is xored in before the multiplication, which wraps on purpose.
// Empty input gives kOffset. It sees bytes, so 0.0f and -0.0f hash differently.
uint64_t Hash(const void* data, size_t bytes) {
  constexpr uint64_t kOffset = 14695981039346656037ull, kPrime = 1099511628211ull;
  uint64_t h = kOffset;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * kPrime;
  return h;
}

void Player::Start(uint64_t frameCap) {
  frameCap_ = frameCap;
  // The hook holds this object by address, so the Player must stay alive as long as pictures can
  // still arrive.
  kxp::frametest::SetFrameHook(
      [this](IDirect3DDevice8* device, uint64_t frame, const std::vector<float>& mix) { OnFrame(device, frame, mix); });
}

void Player::OnFrame(IDirect3DDevice8* device, uint64_t frame, const std::vector<float>& mix) {
  device_ = device;
  frame_ = frame;
  // The same sound goes into two buffers with different lives: this one is emptied when a step
  // ends, the other at each checkpoint.
  stepMix_.insert(stepMix_.end(), mix.begin(), mix.end());
  segmentMix_.insert(segmentMix_.end(), mix.begin(), mix.end());
  if (frame_ > frameCap_) Fail("more than " + std::to_string(frameCap_) + " pictures");
  // With all steps done the pictures may go on, but the cap above still applies.
  if (next_ == steps_.size()) return;
  const Step& step = steps_[next_];
  // A step runs at ages 0 up to and including its limit: with a limit of 3 it gets four runs, and
  // the next picture fails.
  if (age_ > step.frameLimit) Fail("not done after " + std::to_string(step.frameLimit) + " pictures");
  if (step.run(*this)) {
    // The next step first runs on the following picture, so no two steps share one.
    ++next_;
    age_ = 0;
    stepMix_.clear();
  } else {
    ++age_;
  }
}

void Player::Fail(const std::string& why) {
  const std::string step = next_ < steps_.size() ? steps_[next_].name : "after the last step";
  ADD_FAILURE() << name_ << ": step '" << step << "' at picture " << frame_ << ": " << why;
  std::fflush(stdout);
  std::fflush(stderr);
  // Never returns, and callers rely on that. _Exit runs no destructors and need not flush the
  // streams, hence the flushes before it.
  std::_Exit(1);
}

// Sixty ticks a second: 500000 microseconds give 30.
double Player::Ticks() const { return static_cast<double>(kxp::ClockMicroseconds()) * 60.0 / 1e6; }

uint32_t Player::Pixel(UINT x, UINT y) const { return kxp::d3dtest::ReadPixel(device_, x, y) & 0xFFFFFF; }

const Picture& Player::ReadPicture() {
  if (pictureFrame_ == frame_) return picture_;
  // Into the same buffer each time: a picture-sized allocation a Present
  // costs the sanitizer's allocator more than the read.
  Picture& p = picture_;
  // Marked as read before the attempt, so a failed read is not repeated within the same picture;
  // it yields an empty picture of 0 by 0. The returned reference is overwritten by a read in a
  // later picture.
  pictureFrame_ = frame_;
  if (!kxp::d3dtest::ReadPixels(device_, p.rgb, p.width, p.height)) {
    p.width = p.height = 0;
    p.rgb.clear();
    return p;
  }
  for (uint32_t& c : p.rgb) c &= 0xFFFFFF;
  return p;
}

const Picture& Player::Checkpoint(const std::string& label) {
  const Picture& p = ReadPicture();
  char line[256];
  std::snprintf(line, sizeof line, "picture %" PRIu64 " %s: %ux%u %016" PRIx64 ", sound %zu frames %016" PRIx64,
                frame_, label.c_str(), p.width, p.height, Hash(p.rgb.data(), p.rgb.size() * sizeof(uint32_t)),
                segmentMix_.size() / 2, Hash(segmentMix_.data(), segmentMix_.size() * sizeof(float)));
  Note(line);
  segmentMix_.clear();
  // A person chasing a difference between two runs asks for the pictures.
  if (const char* folder = std::getenv("KX_PLAYTHROUGH_PICTURES")) {
    std::vector<uint8_t> rgba(p.rgb.size() * 4);
    for (size_t i = 0; i < p.rgb.size(); ++i) {
      rgba[i * 4 + 0] = static_cast<uint8_t>(p.rgb[i] >> 16);
      rgba[i * 4 + 1] = static_cast<uint8_t>(p.rgb[i] >> 8);
      rgba[i * 4 + 2] = static_cast<uint8_t>(p.rgb[i]);
      // The top byte was masked off on reading, so the image is made opaque here.
      rgba[i * 4 + 3] = 0xFF;
    }
    const std::string file = name_ + "-" + std::to_string(frame_) + ".png";
    if (!kxdata::WritePng(std::filesystem::path(folder) / file,
                          kxdata::Canvas::FromRgba(rgba.data(), static_cast<int>(p.width), static_cast<int>(p.height))))
      Note("cannot write " + file);
  }
  return p;
}

void Player::Note(const std::string& line) {
  log_.push_back(line);
  std::printf("playthrough %s: %s\n", name_.c_str(), line.c_str());
  std::fflush(stdout);
}

// --- The game as the steps see it ---

MenuWinMgr* Menus() {
  // A set of one: no order by address is at stake.
  for (MsgTarget* t : InputReceivers)
    if (auto* m = dynamic_cast<MenuWinMgr*>(t)) return m;
  return nullptr;
}

bool ScreenActive(const std::string& screen) {
  const MenuWinMgr* m = Menus();
  return m && m->IsShown() && m->GetActiveWindow() && m->GetActiveWindow()->GetName() == screen;
}

// Unlike ScreenActive this does not ask whether the menus are shown, so a control may be found
// while they are hidden.
Window* Control(const std::string& name) {
  const MenuWinMgr* m = Menus();
  return m && m->GetActiveWindow() ? m->GetActiveWindow()->FindChild(name) : nullptr;
}

POINT Centre(const Window& control) {
  return POINT{static_cast<LONG>(control.GetScreenX() + control.GetWidth() * 0.5f),
               static_cast<LONG>(control.GetScreenY() + control.GetHeight() * 0.5f)};
}

bool Playing() {
  const MenuWinMgr* m = Menus();
  return m && !m->IsShown() && Router.GetPlayer() != nullptr;
}

// --- Steps a person takes ---

Step WaitFor(std::string name, int frameLimit, std::function<bool()> done) {
  return Step{std::move(name), frameLimit, [done](Player&) { return done(); }};
}

Step Press(int dik) {
  return Step{"key " + std::to_string(dik), 3, [dik](Player& p) {
                // The key goes down at age 0, stays down through age 1 and comes up at age 2, so
                // the game has pictures in which to see it held.
                if (p.Age() == 0) kxp::inputtest::SetKey(dik, true);
                if (p.Age() < 2) return false;
                kxp::inputtest::SetKey(dik, false);
                return true;
              }};
}

// A negative x stands for the centre of the control.
Step Click(const std::string& control) { return Click(control, POINT{-1, -1}); }

Step Click(const std::string& control, POINT inside) {
  return Step{"click " + control, 5, [control, inside](Player& p) {
                if (p.Age() == 0) {
                  const Window* w = Control(control);
                  // Fail ends the process, so w is not null below.
                  if (!w) p.Fail("no " + control + " on the active screen");
                  // The offset is in the control's unscaled units: 10 at a scale of 1.5 lands 15
                  // to the right of its left edge.
                  POINT at = inside.x < 0 ? Centre(*w)
                                          : POINT{static_cast<LONG>(w->GetScreenX() + inside.x * w->GetScaleX()),
                                                  static_cast<LONG>(w->GetScreenY() + inside.y * w->GetScaleY())};
                  ClientToScreen(GetForegroundWindow(), &at);
                  kxp::MovePointer(at.x, at.y);
                } else if (p.Age() == 2) {
                  // Move, press and release are two pictures apart, so the game can take in each
                  // before the next.
                  kxp::inputtest::SetMouseButton(0, true);
                } else if (p.Age() == 4) {
                  kxp::inputtest::SetMouseButton(0, false);
                  return true;
                }
                return false;
              }};
}

}  // namespace playthrough
