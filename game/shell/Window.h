// The base of every piece of the 2D interface: a named rectangle with an
// optional background picture, a parent and named children, input routing to
// the child under the mouse or holding the focus, drawing and scaling.
#pragma once

#include <d3d8.h>
#include <windows.h>

#include <list>
#include <map>
#include <string>

#include "Observer.h"
#include "Subject.h"

class Image;

class Window : public Observer, public Subject {
 public:
  // Mouse button flags of the window messages, as handlers receive them.
  static constexpr unsigned kLeftButton = 0x01;
  static constexpr unsigned kRightButton = 0x02;
  static constexpr unsigned kMiddleButton = 0x10;
  static constexpr float kBackgroundDepth = 0.99f;

  // Registers with parent (when given) and loads the background picture at
  // (x, y) with the given size (none when the file is empty or does not
  // load). A width or height of 0 with a picture takes both from its texture.
  Window(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y, int width, int height,
         const std::string& backgroundFile);
  ~Window() override;

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Input: coordinates relative to this window's top-left corner, in screen
  // pixels. Each returns true (and does nothing) when hidden or disabled.
  virtual bool OnMouseMove(int x, int y, unsigned flags);
  virtual bool OnButtonDown(int x, int y, unsigned flags);
  virtual bool OnButtonUp(int x, int y, unsigned flags);
  virtual bool OnKeyDown(unsigned key, unsigned flags);
  virtual bool OnKeyUp(unsigned key, unsigned flags);
  virtual void OnSetFocus();
  virtual void OnKillFocus();
  // Scales by the render target's size over the reference size on each axis
  // and centres the window on the target.
  virtual void FitToScreen(int refWidth, int refHeight);
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void UpdateLayout();
  virtual void GetScreenPosition(float* x, float* y);
  virtual void SetScaleXY(float sx, float sy);
  // Absolute factors; a factor of exactly 0 keeps the stored one.
  virtual void SetScale(float sx, float sy);
  virtual void Render();
  virtual void OnShow();
  virtual void OnHide();
  virtual bool OnCancel();
  virtual void OnHoverChanged(Window* hover);
  virtual void OnFocusChanged(Window* focus);
  // The background picture's alpha, clamped to 0..255; children keep theirs.
  virtual void SetAlpha(int alpha);
  virtual void Redraw();
  virtual void Draw();

  // False (not added, not owned) when a child of that name exists.
  bool AddChild(Window* child);
  // Null when none.
  Window* FindChild(const std::string& name) const;
  void DeleteChildren();
  void SetEnabled(bool enabled);
  void SetHot(bool hot);
  void SetFocusChild(Window* child);
  // The first visible child, in name order, whose rectangle holds the point,
  // right and bottom edges included; its rectangle goes to rect when given.
  Window* ChildFromPoint(int x, int y, RECT* rect);
  // Position and size truncated to int, in the parent's coordinates.
  void GetRect(RECT* rect) const;

  const std::string& GetName() const { return name_; }
  const std::map<std::string, Window*>& GetChildren() const { return children_; }
  Window* GetParent() const { return parent_; }
  Window* GetHoverChild() const { return hover_; }
  Window* GetFocusChild() const { return focus_; }
  Image* GetBackground() const { return background_; }
  IDirect3DDevice8* GetDevice() const { return device_; }
  float GetX() const { return x_; }
  float GetY() const { return y_; }
  float GetBaseX() const { return baseX_; }
  float GetBaseY() const { return baseY_; }
  float GetScreenX() const { return screenX_; }
  float GetScreenY() const { return screenY_; }
  float GetWidth() const { return width_; }
  float GetHeight() const { return height_; }
  float GetBaseWidth() const { return baseWidth_; }
  float GetBaseHeight() const { return baseHeight_; }
  float GetScaleX() const { return scaleX_; }
  float GetScaleY() const { return scaleY_; }
  bool IsEnabled() const { return enabled_; }
  bool IsFocused() const { return focused_; }
  bool IsHot() const { return hot_; }
  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  int GetParameter() const { return parameter_; }
  void SetParameter(int value) { parameter_ = value; }

 protected:
  // Moves the hover to the child under the point and passes the move on.
  bool RouteMouseMove(int x, int y, unsigned flags);
  // Replaces the background picture (released by reference count).
  void SetBackgroundImage(Image* image);
  bool IsLive() const { return visible_ && enabled_; }

 private:
  std::string name_;
  std::map<std::string, Window*> children_;  // owned; byte-wise name order
  std::list<std::string> childNames_;        // in the order added; nothing reads it
  Window* hover_ = nullptr;                  // child under the mouse
  Window* focus_ = nullptr;                  // child that took the last press
  Image* background_ = nullptr;
  IDirect3DDevice8* device_;
  Window* parent_;
  float x_, y_, baseX_, baseY_;  // relative to the parent; x_ and y_ scaled
  float screenX_ = 0, screenY_ = 0;
  float width_, height_, baseWidth_, baseHeight_;
  float scaleX_ = 1, scaleY_ = 1;
  bool enabled_ = true;
  bool focused_ = false;
  bool hot_ = false;
  bool visible_ = true;
  int parameter_ = 0;  // set by the command that opens the window
};
