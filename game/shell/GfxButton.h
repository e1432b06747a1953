// A button: runs its command when the left button is pressed and released
// on it.
#pragma once

#include "GfxControl.h"

class Command;

class GfxButton : public GfxControl {
 public:
  // Takes over the command (may be null).
  GfxButton(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y, int width, int height,
            Command* command);
  ~GfxButton() override;

  bool OnButtonDown(int x, int y, unsigned flags) override;
  bool OnButtonUp(int x, int y, unsigned flags) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  // With a command: no longer hot, then the command runs.
  virtual void Click();

  Command* GetCommand() const { return command_; }
  // Deletes the old command and takes over the new one.
  void SetCommand(Command* command);
  bool IsArmed() const { return armed_; }
  bool IsPushed() const { return pushed_; }

 protected:
  bool armed_ = false;   // the left button went down here and is not released yet
  bool pushed_ = false;  // armed and the mouse is over the button
  Command* command_;
};
