// A receiver of the input messages the application shell makes from the
// mouse and keyboard.
#pragma once

class MsgTarget {
 public:
  virtual ~MsgTarget() = default;
  // True when the message was handled or ignored; the base ignores all.
  virtual bool HandleMessage(unsigned /*message*/, unsigned /*wParam*/, int /*lParam*/) { return true; }
};
