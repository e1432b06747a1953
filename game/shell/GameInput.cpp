#include "GameInput.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "GameApp.h"
#include "KX_Globals.h"
#include "KX_Input.h"
#include "KX_MP3.h"
#include "MsgTarget.h"

namespace {

struct InputState {
  int16_t previousX = 0;
  int16_t previousY = 0;
  int16_t previousButtons = 0;
  // The button word as last accounted for: a poll that reports a move
  // leaves it, so the change the move hid comes at the next still poll.
  int16_t reportedButtons = 0;
  // A move hid a press of the left button alone: the next still poll reports
  // it even when the button is up again by then (a tap's press and release
  // come in one poll).
  bool hiddenPress = false;
  int currentX = 0;
  int currentY = 0;
  uint8_t latches[256] = {};  // set from a press until the key is seen up
};

InputState& Input() {
  static InputState s;
  return s;
}

constexpr int kLeftButtonAlone = 1;

}  // namespace

void PollInput() {
  SavePreviousMouse();
  SendMouseMessages();
}

void SavePreviousMouse() {
  InputState& s = Input();
  s.previousX = static_cast<int16_t>(s.currentX);
  s.previousY = static_cast<int16_t>(s.currentY);
  s.previousButtons = s.reportedButtons;
  UpdateMessages();
  ReleaseKeyLatches();
}

void SendMouseMessages() {
  InputState& s = Input();
  if (KX_Settings.Windowed) {
    POINT p{0, 0};
    GetCursorPos(&p);
    ScreenToClient(GameWindow, &p);
    s.currentX = p.x;
    s.currentY = p.y;
  } else {
    s.currentX = mouse.X;
    s.currentY = mouse.Y;
  }
  UINT message = 0;
  WPARAM wParam = 0;
  if (s.currentX != s.previousX || s.currentY != s.previousY) {
    message = WM_MOUSEMOVE;
    if (mouse.Buttons == kLeftButtonAlone && s.reportedButtons != kLeftButtonAlone) s.hiddenPress = true;
  } else {
    const bool hiddenPress = s.hiddenPress;
    s.hiddenPress = false;
    s.reportedButtons = mouse.Buttons;
    if (hiddenPress && mouse.Buttons != kLeftButtonAlone) {
      // Reported as held, so the next still poll reports the release.
      s.reportedButtons = kLeftButtonAlone;
      message = WM_LBUTTONDOWN;
      wParam = MK_LBUTTON;
    } else if (mouse.Buttons == kLeftButtonAlone && s.previousButtons != kLeftButtonAlone) {
      message = WM_LBUTTONDOWN;
      wParam = MK_LBUTTON;
    } else if (mouse.Buttons != kLeftButtonAlone && s.previousButtons == kLeftButtonAlone) {
      message = WM_LBUTTONUP;
      wParam = MK_LBUTTON;
    } else {
      return;
    }
  }
  const uint32_t packed = (static_cast<uint32_t>(static_cast<uint16_t>(s.currentY)) << 16) |
                          static_cast<uint16_t>(s.currentX);
  const int lParam = static_cast<int>(packed);
  // A receiver may take another out of the set while it handles the message.
  const std::vector<MsgTarget*> receivers(InputReceivers.begin(), InputReceivers.end());
  for (MsgTarget* r : receivers)
    if (InputReceivers.count(r)) r->HandleMessage(message, static_cast<unsigned>(wParam), lParam);
}

int CurrentMouseX() { return Input().currentX; }
int CurrentMouseY() { return Input().currentY; }

void AddInputReceiver(MsgTarget* receiver) { InputReceivers.insert(receiver); }

void RemoveInputReceiver(MsgTarget* receiver) { InputReceivers.erase(receiver); }

void DeleteInputReceivers() {
  // Each receiver leaves the set before it is deleted, so a destructor that
  // removes itself (or another receiver) finds the set already consistent.
  while (!InputReceivers.empty()) {
    MsgTarget* r = *InputReceivers.begin();
    InputReceivers.erase(InputReceivers.begin());
    delete r;
  }
}

bool KeyWentDown(int key) {
  // Bindings hold mouse buttons as -1 and -2, and Config.ini any number.
  if (key < 0 || key > 255) return false;
  InputState& s = Input();
  if (s.latches[key] || kbdon[key] == 0) return false;
  s.latches[key] = 1;
  return true;
}

void ReleaseKeyLatches() {
  InputState& s = Input();
  for (int k = 0; k < 256; ++k)
    if (s.latches[k] && kbdon[k] == 0) s.latches[k] = 0;
}

void ClearKeyState() {
  std::memset(Input().latches, 0, sizeof(Input().latches));
  std::memset(kbdon, 0, sizeof(kbdon));
}

void ResetInputPolling() { Input() = InputState{}; }

void StopMusic() {
  if (KXMP3_Globals.MediaSeeking) KX_StopMP3();
}

void ShutdownMusic() {
  if (!KXMP3_Globals.MediaSeeking) return;
  KX_StopMP3();
  KX_ShutdownMP3();
  KXMP3_Globals.MediaSeeking = nullptr;
}
