// Windows: children, input routing, layout and scaling, drawing.
#include "Window.h"

#include <algorithm>

#include "GameMath.h"
#include "Image.h"

Window::Window(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y, int width,
               int height, const std::string& backgroundFile)
    : name_(name),
      device_(device),
      parent_(parent),
      x_(static_cast<float>(x)),
      y_(static_cast<float>(y)),
      baseX_(x_),
      baseY_(y_),
      width_(static_cast<float>(width)),
      height_(static_cast<float>(height)),
      baseWidth_(width_),
      baseHeight_(height_) {
  // AddChild refuses a name that is already taken. The window then still uses parent_ for its
  // screen position, but the parent neither draws nor deletes it.
  if (parent) parent->AddChild(this);
  background_ = Image::CreateFromFile(device, backgroundFile, x_, y_, kBackgroundDepth, width_, height_);
  // One zero is enough to replace both sides: 0 by 40 with a 256 by 128 texture becomes 256 by
  // 128. The base sizes change too, because SetScale computes from them.
  if (background_ && (width == 0 || height == 0)) {
    width_ = baseWidth_ = background_->GetTextureWidth();
    height_ = baseHeight_ = background_->GetTextureHeight();
  }
  Window::UpdateLayout();
}

Window::~Window() {
  DeleteChildren();
  if (background_) background_->Release();
  // A window deleted by someone other than its parent leaves no dangling entry.
  if (parent_) {
    auto it = parent_->children_.find(name_);
    // The name may belong to another window that registered first, so the entry goes only when it
    // points to this one. The parent's hover_ and focus_ are cleared with it, as its input
    // handlers would call through them.
    if (it != parent_->children_.end() && it->second == this) {
      parent_->children_.erase(it);
      parent_->childNames_.remove(name_);
      if (parent_->hover_ == this) parent_->hover_ = nullptr;
      if (parent_->focus_ == this) parent_->focus_ = nullptr;
    }
  }
}

bool Window::AddChild(Window* child) {
  if (!child || children_.count(child->name_)) return false;
  children_[child->name_] = child;
  childNames_.push_back(child->name_);
  child->Attach(this);
  return true;
}

Window* Window::FindChild(const std::string& name) const {
  auto it = children_.find(name);
  return it == children_.end() ? nullptr : it->second;
}

void Window::DeleteChildren() {
  // The children are moved to a local map and lose parent_ before deletion, so no child's
  // destructor erases from a map that is being walked.
  std::map<std::string, Window*> children;
  children.swap(children_);
  childNames_.clear();
  focus_ = hover_ = nullptr;
  for (auto& [name, child] : children) {
    child->parent_ = nullptr;
    delete child;
  }
}

void Window::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Redraw();
}

void Window::SetHot(bool hot) {
  hot_ = hot;
  Redraw();
}

// During OnKillFocus and OnSetFocus focus_ still names the old child; it has changed by the time
// OnFocusChanged runs. Null drops the focus.
void Window::SetFocusChild(Window* child) {
  if (child == focus_) return;
  if (focus_) focus_->OnKillFocus();
  if (child) child->OnSetFocus();
  focus_ = child;
  OnFocusChanged(child);
}

Window* Window::ChildFromPoint(int x, int y, RECT* rect) {
  for (auto& [name, child] : children_) {
    // Only hidden children are passed over. A disabled one still counts as hit and keeps the mouse
    // from children later in name order.
    if (!child->visible_) continue;
    RECT r;
    child->GetRect(&r);
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
      if (rect) *rect = r;
      return child;
    }
  }
  return nullptr;
}

void Window::GetRect(RECT* rect) const {
  rect->left = static_cast<LONG>(x_);
  rect->top = static_cast<LONG>(y_);
  // The sum is truncated, not its parts: x 10.6 with width 20.6 gives left 10 and right 31.
  rect->right = static_cast<LONG>(x_ + width_);
  rect->bottom = static_cast<LONG>(y_ + height_);
}

void Window::GetScreenPosition(float* x, float* y) {
  float px = 0, py = 0;
  if (parent_) parent_->GetScreenPosition(&px, &py);
  *x = x_ + px;
  *y = y_ + py;
}

void Window::SetScaleXY(float sx, float sy) { SetScale(sx, sy); }

void Window::SetScale(float sx, float sy) {
  if (sx != 0) scaleX_ = sx;
  if (sy != 0) scaleY_ = sy;
  // Sizes and positions come from the base values, so calls do not pile up: base width 200 scaled
  // by 2 and then by 1.5 is 300, not 600.
  width_ = baseWidth_ * scaleX_;
  height_ = baseHeight_ * scaleY_;
  x_ = baseX_ * scaleX_;
  y_ = baseY_ * scaleY_;
  if (background_) background_->SetScale(scaleX_, scaleY_);
  // Children receive the stored factors rather than the arguments, so a 0 passed here reaches them
  // as the factor this window kept.
  for (auto& [name, child] : children_) child->SetScale(scaleX_, scaleY_);
  UpdateLayout();
}

// Refreshes the cached screen position, which depends on x_ and y_ of this window and its
// ancestors, so it must run after any of them changes. Parents go before children; the picture
// keeps its depth.
void Window::UpdateLayout() {
  GetScreenPosition(&screenX_, &screenY_);
  if (background_) background_->SetPosition(screenX_, screenY_, background_->GetZ());
  for (auto& [name, child] : children_) child->UpdateLayout();
}

void Window::FitToScreen(int refWidth, int refHeight) {
  float size[2] = {0, 0};
  GetRenderTargetSize(device_, size);
  const float sx = refWidth > 0 ? size[0] / static_cast<float>(refWidth) : 1.0f;
  const float sy = refHeight > 0 ? size[1] / static_cast<float>(refHeight) : 1.0f;
  // With an 800 by 600 reference on a 1024 by 768 target both factors are 1.28. A 400 by 300
  // window becomes 512 by 384 and is then placed at (256, 192). Scaling has to come first because
  // centring uses the scaled size.
  SetScale(sx, sy);
  x_ = baseX_ = (size[0] - width_) * 0.5f;
  y_ = baseY_ = (size[1] - height_) * 0.5f;
  UpdateLayout();
}

void Window::SetAlpha(int alpha) {
  if (background_) background_->SetAlpha(std::clamp(alpha, 0, 255));
}

void Window::Render() {
  if (visible_) Draw();
}

void Window::Redraw() { Render(); }

void Window::Draw() {
  if (background_ && background_->IsShown()) background_->Draw();
  // Children are drawn over the background in name order, so where two overlap the later name
  // covers the earlier.
  for (auto& [name, child] : children_)
    if (child->visible_) child->Render();
}

void Window::OnShow() {
  // The hover is forgotten without OnMouseLeave, so the next mouse move enters the child under the
  // mouse afresh.
  hover_ = nullptr;
  OnHoverChanged(nullptr);
}

void Window::OnHide() {}

bool Window::OnCancel() { return true; }

void Window::OnHoverChanged(Window*) {}

void Window::OnFocusChanged(Window*) {}

void Window::OnSetFocus() {
  focused_ = true;
  Redraw();
}

void Window::OnKillFocus() {
  focused_ = false;
  Redraw();
}

void Window::OnMouseEnter() {
  if (IsLive()) SetHot(true);
}

void Window::OnMouseLeave() {
  if (IsLive()) SetHot(false);
}

// Takes over the caller's reference, which the destructor or the next replacement releases. The
// new picture gets this window's position at the next UpdateLayout and its scale at the next
// SetScale.
void Window::SetBackgroundImage(Image* image) {
  if (background_) background_->Release();
  background_ = image;
}

// --- Input routing ---

bool Window::RouteMouseMove(int x, int y, unsigned flags) {
  RECT r{};
  Window* child = ChildFromPoint(x, y, &r);
  if (child != hover_) {
    if (hover_) hover_->OnMouseLeave();
    hover_ = nullptr;
    // While a button is held only the window that took the press may be
    // hovered again.
    if (child && (flags == 0 || child == focus_)) {
      hover_ = child;
      child->OnMouseEnter();
    }
    // While a button is held over a child without the focus, hover_ stays null and differs from
    // that child, so this is called with null on every such move.
    OnHoverChanged(hover_);
  }
  if (hover_ && hover_->IsLive()) {
    RECT hr;
    hover_->GetRect(&hr);
    hover_->OnMouseMove(x - hr.left, y - hr.top, flags);
  }
  return true;
}

bool Window::OnMouseMove(int x, int y, unsigned flags) {
  if (!IsLive()) return true;
  return RouteMouseMove(x, y, flags);
}

bool Window::OnButtonDown(int x, int y, unsigned flags) {
  if (!IsLive()) return true;
  // The target is the child hovered since the last move; the point is not tested again here. A
  // press on empty ground drops the focus without calling OnFocusChanged.
  if (!hover_) {
    if (focus_) focus_->OnKillFocus();
    focus_ = nullptr;
    return true;
  }
  if (!hover_->IsLive()) return true;
  SetFocusChild(hover_);
  RECT r;
  hover_->GetRect(&r);
  hover_->OnButtonDown(x - r.left, y - r.top, flags);
  return true;
}

bool Window::OnButtonUp(int x, int y, unsigned flags) {
  if (!IsLive()) return true;
  RECT r;
  // The child that took the press hears of the release even when the mouse has left it. The
  // closing RouteMouseMove then lets the hover settle on the child now under the mouse.
  if (focus_) {
    focus_->GetRect(&r);
    focus_->OnButtonUp(x - r.left, y - r.top, flags);
  }
  if (hover_) {
    hover_->GetRect(&r);
    hover_->OnButtonUp(x - r.left, y - r.top, flags);
  }
  return RouteMouseMove(x, y, flags);
}

bool Window::OnKeyDown(unsigned key, unsigned flags) {
  // A child that does not override this passes the key to its own focus child, so keys travel down
  // the chain of focused windows.
  if (IsLive() && focus_ && focus_->IsLive()) focus_->OnKeyDown(key, flags);
  return true;
}

bool Window::OnKeyUp(unsigned key, unsigned flags) {
  if (IsLive() && focus_ && focus_->IsLive()) focus_->OnKeyUp(key, flags);
  return true;
}
