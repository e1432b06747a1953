// Buttons: arming on a press, clicking on a release over the button.
#include "GfxButton.h"

#include "Command.h"

GfxButton::GfxButton(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y, int width,
                     int height, Command* command)
    : GfxControl(device, parent, name, x, y, width, height), command_(command) {}

GfxButton::~GfxButton() { delete command_; }

void GfxButton::SetCommand(Command* command) {
  // Setting the command already held must return here, or the delete below would leave command_
  // pointing at freed memory.
  if (command == command_) return;
  delete command_;
  command_ = command;
}

bool GfxButton::OnButtonDown(int x, int y, unsigned flags) {
  const bool result = Window::OnButtonDown(x, y, flags);
  if ((flags & kLeftButton) && IsEnabled()) armed_ = pushed_ = true;
  Render();
  return result;
}

bool GfxButton::OnButtonUp(int x, int y, unsigned flags) {
  const bool result = Window::OnButtonUp(x, y, flags);
  if (flags & kLeftButton) {
    const bool click = IsEnabled() && armed_ && pushed_;
    // Both flags are cleared before Click, so the command finds the button released. The command
    // must leave this button alive, because Render still runs on it afterwards.
    armed_ = pushed_ = false;
    if (click) Click();
    Render();
  }
  return result;
}

void GfxButton::OnMouseEnter() {
  if (IsLive()) SetHot(true);
  // Coming back with the press still held makes a release click again; leaving cleared only
  // pushed_, so a release outside disarms without a click.
  if (armed_) pushed_ = true;
  Render();
}

void GfxButton::OnMouseLeave() {
  if (IsLive()) SetHot(false);
  pushed_ = false;
  Render();
}

void GfxButton::Click() {
  if (!command_) return;
  SetHot(false);
  command_->Execute();
}
