// The person-at-the-program script (kxp/script_test.h): read once at start,
// then run from the frame hook under the test clock and its step.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "kxp/clock_test.h"
#include "kxp/d3d_test.h"
#include "kxp/file_writers.h"
#include "kxp/frame_test.h"
#include "kxp/input_test.h"
#include "kxp/script_test.h"
#include "kxp/sound_test.h"
#include "kxp/window_test.h"
#include "program_internal.h"

namespace kxp::script {
namespace {

// Larger frame numbers than this are typing slips, not runs anyone waits for.
constexpr uint64_t kMaxFrame = 100000000;
// Limits point coordinates on both sides of zero, so they fit the int fields of a step.
constexpr int kMaxCoordinate = 32767;

// Takes a whole word as a number between lo and hi, both included. Base 0 lets a script write 0x41
// for 65, but also makes 010 mean 8. errno is cleared first because strtoll reports overflow only
// there. On failure out keeps its old value.
bool ParseNumber(const std::string& word, long long lo, long long hi, long long& out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The comma expressions set down and then return true; any other word returns false and leaves
// down alone.
bool ParseUpDown(const std::string& word, bool& down) {
  if (word == "down") return down = true, true;
  if (word == "up") return down = false, true;
  return false;
}

std::string LineError(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The steps stay in frame order, and next is the index of the first one not yet handled, so
// OnFrame never has to search.
struct RunState {
  std::vector<Step> steps;
  size_t next = 0;
  std::filesystem::path folder;  // where the program started
  std::vector<float> mix;        // everything mixed since the start
};

// Allocated once and never destroyed, so the state is still valid while the process is exiting.
RunState& Run() {
  static RunState* s = new RunState;
  return *s;
}

// Makes the folders the path needs, then the file; false when either fails.
bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Saves the device's picture as a PNG. A failure is only reported on stderr, and the script goes
// on with its next step.
void Capture(IDirect3DDevice8* device, const std::filesystem::path& file) {
  std::vector<uint32_t> argb;
  UINT w = 0, h = 0;
  if (!d3dtest::ReadPixels(device, argb, w, h)) {
    std::fprintf(stderr, "KXP_SCRIPT: no picture to capture into %s\n", file.c_str());
    return;
  }
  std::vector<uint8_t> rgba(argb.size() * 4);
  for (size_t i = 0; i < argb.size(); ++i) {
    // Reorders each pixel from a packed word to bytes: 0x80FF4020 becomes FF 40 20 FF, its own
    // alpha being dropped.
    rgba[i * 4 + 0] = static_cast<uint8_t>(argb[i] >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(argb[i] >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(argb[i]);
    rgba[i * 4 + 3] = 0xFF;  // what the window shows is opaque
  }
  const std::vector<uint8_t> png = PngBytes(rgba.data(), static_cast<int>(w), static_cast<int>(h));
  if (png.empty() || !WriteFileBytes(file, png))
    std::fprintf(stderr, "KXP_SCRIPT: cannot write %s\n", file.c_str());
}

void SaveMix(const std::vector<float>& mix, const std::filesystem::path& file) {
  std::vector<uint8_t> data;
  data.reserve(mix.size() * 2);
  for (float f : mix) {
    // Clamped first, because a loud mix may pass 1.0 and the conversion to 16 bits would then be
    // out of range.
    const float c = f > 1.0f ? 1.0f : (f < -1.0f ? -1.0f : f);
    // Truncates toward zero: 0.5 gives 16383, stored low byte first as FF 3F.
    const int16_t v = static_cast<int16_t>(c * 32767.0f);
    data.push_back(static_cast<uint8_t>(v & 0xFF));
    data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  WavFormat format;
  format.channels = 2;
  format.rate = soundtest::kRate;
  format.bits = 16;
  if (!WriteFileBytes(file, WavBytes(format, data)))
    std::fprintf(stderr, "KXP_SCRIPT: cannot write %s\n", file.c_str());
}

// Script coordinates count from the client area of the foreground window; without such a window
// they are used as screen coordinates.
void PointAt(int x, int y) {
  HWND front = GetForegroundWindow();
  POINT p{x, y};
  if (front) ClientToScreen(front, &p);
  MovePointer(p.x, p.y);
}

// Runs once for a frame: collects its sound, then performs the steps due. Several steps may share
// a frame and run in script order.
void OnFrame(IDirect3DDevice8* device, uint64_t frame, const std::vector<float>& mix) {
  RunState& s = Run();
  // Added before the steps run, so a mix step also saves the sound of its own frame.
  s.mix.insert(s.mix.end(), mix.begin(), mix.end());
  while (s.next < s.steps.size() && s.steps[s.next].frame <= frame) {
    const Step& st = s.steps[s.next++];
    // Late steps are dropped, not caught up: with steps at 5 and 7 and frames 4, 6, 7, the step
    // for 5 is passed over at 6 and the one for 7 runs.
    if (st.frame < frame) continue;  // a frame the program never presented
    switch (st.kind) {
      case StepKind::KeyDown: inputtest::SetKey(st.a, true); break;
      case StepKind::KeyUp: inputtest::SetKey(st.a, false); break;
      case StepKind::Point: PointAt(st.a, st.b); break;
      case StepKind::ButtonDown: inputtest::SetMouseButton(st.a, true); break;
      case StepKind::ButtonUp: inputtest::SetMouseButton(st.a, false); break;
      // Joining with an absolute file name yields that name alone, so only relative names land in
      // the start folder.
      case StepKind::Capture: Capture(device, s.folder / st.file); break;
      case StepKind::SaveMix: SaveMix(s.mix, s.folder / st.file); break;
    }
  }
}

}  // namespace

// Turns text into steps, one for each line that is not blank: "3 key 0x41 down" becomes frame 3,
// KeyDown, a = 65. It stops at the first bad line with error set; steps may then hold the lines
// before it, so a caller must not use them.
bool ParseScript(const std::string& text, std::vector<Step>& steps, std::string& error) {
  steps.clear();
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  uint64_t lastFrame = 0;
  while (std::getline(in, raw)) {
    ++line;
    // A comment may start anywhere in a line, so a file name cannot contain '#'; nor can it
    // contain spaces, as words are split at them.
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    Step st;
    st.line = line;
    long long n = 0;
    if (!ParseNumber(w[0], 1, static_cast<long long>(kMaxFrame), n))
      return error = LineError(line, "'" + w[0] + "' is not a frame number from 1"), false;
    st.frame = static_cast<uint64_t>(n);
    // Equal frames are allowed. OnFrame depends on this order, since it stops at the first step
    // that lies ahead.
    if (st.frame < lastFrame) return error = LineError(line, "frames must not go back"), false;
    lastFrame = st.frame;
    if (w.size() < 2) return error = LineError(line, "a frame without a step"), false;
    const std::string& verb = w[1];
    const size_t args = w.size() - 2;
    bool down = false;
    if (verb == "key") {
      if (args != 2 || !ParseNumber(w[2], 0, 255, n) || !ParseUpDown(w[3], down))
        return error = LineError(line, "key wants a code 0-255 and down or up"), false;
      st.kind = down ? StepKind::KeyDown : StepKind::KeyUp;
      st.a = static_cast<int>(n);
    } else if (verb == "point") {
      long long y = 0;
      if (args != 2 || !ParseNumber(w[2], -kMaxCoordinate, kMaxCoordinate, n) ||
          !ParseNumber(w[3], -kMaxCoordinate, kMaxCoordinate, y))
        return error = LineError(line, "point wants x and y"), false;
      st.kind = StepKind::Point;
      st.a = static_cast<int>(n);
      st.b = static_cast<int>(y);
    } else if (verb == "button") {
      static const char* const kButtons[] = {"left", "right", "middle"};
      int b = -1;
      // The test on args keeps w[2] from being read when it is missing; b then stays -1, which
      // also stops the check below before it reads w[3].
      for (int i = 0; args == 2 && i < 3; ++i)
        if (w[2] == kButtons[i]) b = i;
      if (b < 0 || !ParseUpDown(w[3], down))
        return error = LineError(line, "button wants left, right or middle and down or up"), false;
      st.kind = down ? StepKind::ButtonDown : StepKind::ButtonUp;
      // The button's number is its place in kButtons: 0 left, 1 right, 2 middle.
      st.a = b;
    } else if (verb == "capture" || verb == "mix") {
      if (args != 1) return error = LineError(line, verb + " wants one file name"), false;
      st.kind = verb == "capture" ? StepKind::Capture : StepKind::SaveMix;
      st.file = w[2];
    } else {
      return error = LineError(line, "unknown step '" + verb + "'"), false;
    }
    steps.push_back(std::move(st));
  }
  return true;
}

// Reads and checks the whole script before changing anything, so a failure leaves the run state,
// clock and sound device as they were.
bool StartScript(const std::string& path, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return error = path + ": cannot be read", false;
  std::ostringstream text;
  text << f.rdbuf();
  std::vector<Step> steps;
  if (!ParseScript(text.str(), steps, error)) return error = path + ": " + error, false;
  RunState& s = Run();
  s.steps = std::move(steps);
  s.next = 0;
  std::error_code ec;
  // Kept now so that a later change of the current folder does not move the output files. If it
  // cannot be read, the folder is empty and relative names follow the folder current at that time.
  s.folder = std::filesystem::current_path(ec);
  s.mix.clear();
  UseTestClock();
  frametest::UseClockStep(true);
  soundtest::UseLoopbackDevice();
  // Set last: from here on OnFrame may be called, and it needs the steps, folder and empty mix in
  // place.
  frametest::SetFrameHook(&OnFrame);
  return true;
}

}  // namespace kxp::script

namespace kxp {

// An unset or empty variable means a normal run. A script that fails to load ends the process
// here, before the program runs without the steps it was meant to follow.
void StartScriptFromEnvironment() {
  const char* path = std::getenv("KXP_SCRIPT");
  if (!path || !*path) return;
  std::string error;
  if (!script::StartScript(path, error)) {
    std::fprintf(stderr, "KXP_SCRIPT: %s\n", error.c_str());
    std::exit(kScriptExitCode);
  }
}

}  // namespace kxp
