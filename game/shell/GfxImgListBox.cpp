// List boxes: items, selection, scrolling and the clipped drawing of the list.
#include "GfxImgListBox.h"

#include <algorithm>
#include <cmath>

#include "Command.h"
#include "GameMath.h"
#include "GfxTrackBar.h"
#include "Image.h"

namespace {

// The field order must match kColourVertexFormat: four floats of already transformed screen
// position, then the colour. DrawPrimitiveUP gets this struct's size as the stride.
struct ColourVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
};
constexpr DWORD kColourVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
// The list picture, the highlight and the items share this depth, so it does not separate them and
// the order of the draw calls matters.
constexpr float kItemDepth = 0.99f;
constexpr float kHighlightMargin = 4;  // the highlight reaches past the item on both sides
constexpr float kItemInset = 2;        // room between the items and the scroll bar

}  // namespace

GfxImgListBox::GfxImgListBox(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y,
                             int width, int height, const std::string& listFile, const std::string& trackNormalFile,
                             const std::string& trackHotFile, const std::string& sliderFile, int scrollBarWidth,
                             int sliderSize, int buttonSize, int step, const GfxScrollBar::ButtonFiles& lowerFiles,
                             const GfxScrollBar::ButtonFiles& upperFiles, int leftMargin, int topMargin,
                             int itemHeight, D3DCOLOR highlight, Command* selectionCommand)
    : GfxControl(device, parent, name, x, y, width, height),
      itemHeight_(itemHeight),
      baseItemHeight_(itemHeight),
      leftMargin_(leftMargin),
      baseLeftMargin_(leftMargin),
      topMargin_(topMargin),
      baseTopMargin_(topMargin),
      highlight_(highlight),
      selectionCommand_(selectionCommand),
      ownsScrollBar_(parent == nullptr) {
  list_ = Image::CreateFromFile(device, listFile, static_cast<float>(x), static_cast<float>(y), kItemDepth,
                                static_cast<float>(width - scrollBarWidth), static_cast<float>(height));
  // The rectangle is relative to the list, while the scroll bar itself is placed in the parent's
  // coordinates. With width 200 and a bar 16 wide the rectangle runs from 184 to 200 and the bar
  // stands at x + 184.
  SetRect(&baseScrollRect_, width - scrollBarWidth, 0, width, height);
  scrollRect_ = baseScrollRect_;
  scrollBar_ = new GfxScrollBar(device, parent, name + "Scroller", x + width - scrollBarWidth, y, scrollBarWidth,
                                height, trackNormalFile, trackHotFile, sliderFile, false, scrollBarWidth, sliderSize,
                                buttonSize, step, lowerFiles, upperFiles, nullptr);
  scrollBar_->GetTrack()->SetRange(0, 0);
  UpdateLayout();
}

GfxImgListBox::~GfxImgListBox() {
  ClearItems();
  if (list_) list_->Release();
  // With a parent the bar is the parent's child and is left to it; deleting it here as well would
  // free it twice.
  if (ownsScrollBar_) delete scrollBar_;
}

int GfxImgListBox::GetScrollValue() const { return scrollBar_->GetTrack()->GetValue(); }

int GfxImgListBox::AddItem(Image* image) {
  if (!image) return -1;
  items_.push_back(image);
  // The scroll range depends on the item count, so it is worked out again for each new picture.
  // The count returned is one more than the new item's index.
  UpdateScrollRange();
  return Count();
}

void GfxImgListBox::SetItem(int index, Image* image) {
  if (!image || index < 0 || index >= Count()) return;
  items_[static_cast<size_t>(index)]->Release();
  items_[static_cast<size_t>(index)] = image;
}

void GfxImgListBox::ClearItems() {
  for (Image* image : items_) image->Release();
  items_.clear();
}

void GfxImgListBox::SetSelection(int index) {
  if (index >= Count()) return;
  // Any negative index becomes -1 before the comparison, so clearing an already empty selection,
  // like choosing the selected item again, neither notifies nor runs the command.
  const int selection = index < 0 ? -1 : index;
  if (selection == selection_) return;
  // The new selection is stored first, so that observers and the command read it through
  // GetSelection.
  selection_ = selection;
  Notify();
  if (selectionCommand_) selectionCommand_->Execute();
}

void GfxImgListBox::UpdateScrollRange() {
  // The range is the part of the content that does not fit. Ten items of height 20 in a list 120
  // high with a top margin of 10 give 200 - 120 + 20 = 100; a list that fits gives 0, never a
  // negative range.
  const int maximum = std::max(0, itemHeight_ * Count() - static_cast<int>(GetHeight()) + 2 * topMargin_);
  GfxTrackBar* track = scrollBar_->GetTrack();
  track->SetRange(0, maximum);
  track->SetValue(0);
}

bool GfxImgListBox::OnMouseMove(int x, int y, unsigned flags) {
  if (!IsLive()) return true;
  if (x >= scrollRect_.left) {
    scrollBar_->OnMouseEnter();
    // The bar expects coordinates relative to its own corner, so the rectangle's corner is
    // subtracted here and in the two button handlers.
    return scrollBar_->OnMouseMove(x - scrollRect_.left, y - scrollRect_.top, flags);
  }
  scrollBar_->OnMouseLeave();
  // Dragging with a button held moves the selection.
  if (flags) return OnButtonDown(x, y, flags);
  return true;
}

bool GfxImgListBox::OnButtonDown(int x, int y, unsigned flags) {
  if (!IsLive()) return true;
  if (x >= scrollRect_.left) return scrollBar_->OnButtonDown(x - scrollRect_.left, y - scrollRect_.top, flags);
  // The check keeps a height scaled down to zero out of the division. With height 20, top margin
  // 10 and no scrolling, y = 29 gives 19 / 20 = item 0 and y = 30 gives item 1. A result past the
  // last item is ignored by SetSelection.
  if (itemHeight_ > 0) SetSelection((itemHeight_ / 2 + y + GetScrollValue() - 2 * topMargin_) / itemHeight_);
  return true;
}

// Even when hidden or disabled: a scroll-bar part pressed before lets go.
bool GfxImgListBox::OnButtonUp(int x, int y, unsigned flags) {
  return scrollBar_->OnButtonUp(x - scrollRect_.left, y - scrollRect_.top, flags);
}

void GfxImgListBox::OnMouseEnter() { scrollBar_->OnMouseEnter(); }

void GfxImgListBox::OnMouseLeave() { scrollBar_->OnMouseLeave(); }

void GfxImgListBox::UpdateLayout() {
  Window::UpdateLayout();
  if (!scrollBar_) return;  // still being built
  const float sx = GetScaleX(), sy = GetScaleY();
  const float scale[2] = {sx, sy};
  // The scaled values are computed from the unscaled base ones each time, so rounding does not
  // build up over repeated layouts: a base height of 25 at scale 1.5 is 37 however often this
  // runs.
  ScaleRect(&scrollRect_, &baseScrollRect_, scale);
  itemHeight_ = static_cast<int>(baseItemHeight_ * sy);
  topMargin_ = static_cast<int>(baseTopMargin_ * sy);
  leftMargin_ = static_cast<int>(baseLeftMargin_ * sx);
  for (Image* image : items_) image->SetScale(sx, sy);
  // This must follow the new item height and top margin, which it reads. It also puts the list
  // back to the top, so a layout loses the scroll position.
  UpdateScrollRange();
  if (list_) {
    list_->SetScale(sx, sy);
    list_->SetPosition(GetScreenX(), GetScreenY(), kItemDepth);
  }
}

void GfxImgListBox::SetScale(float sx, float sy) {
  Window::SetScale(sx, sy);
  // The pictures take the scale read back from the window after the base call, not the arguments.
  if (list_) list_->SetScale(GetScaleX(), GetScaleY());
  for (Image* image : items_) image->SetScale(GetScaleX(), GetScaleY());
}

void GfxImgListBox::SetAlpha(int alpha) {
  // Only the list's background picture changes; the items keep their alpha, and the highlight
  // takes its own from highlight_.
  if (list_) list_->SetAlpha(alpha);
}

void GfxImgListBox::DrawHighlight(const RECT& r) {
  IDirect3DDevice8* d = GetDevice();
  const float x0 = static_cast<float>(r.left), y0 = static_cast<float>(r.top);
  const float x1 = static_cast<float>(r.right), y1 = static_cast<float>(r.bottom);
  // The corners go top left, top right, bottom left, bottom right, the order in which a strip of
  // two triangles covers the rectangle.
  const ColourVertex quad[4] = {{x0, y0, kItemDepth, kItemDepth, highlight_},
                                {x1, y0, kItemDepth, kItemDepth, highlight_},
                                {x0, y1, kItemDepth, kItemDepth, highlight_},
                                {x1, y1, kItemDepth, kItemDepth, highlight_}};
  // Without a texture, colour and alpha both come straight from the vertices, so the alpha in
  // highlight_ decides how much of the list shows through.
  d->SetTexture(0, nullptr);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  d->SetVertexShader(kColourVertexFormat);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex));
  // These are fixed values, not the ones found on entry, and the texture stage settings stay
  // changed for whatever is drawn next.
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
}

void GfxImgListBox::Draw() {
  Window::Draw();
  if (list_) list_->Draw();
  IDirect3DDevice8* d = GetDevice();
  D3DVIEWPORT8 saved;
  // Without the old viewport there would be nothing to restore at the end, so the items are not
  // drawn.
  if (FAILED(d->GetViewport(&saved))) return;

  // The list area, kept inside the render target.
  float size[2] = {0, 0};
  GetRenderTargetSize(d, size);
  const int sx0 = static_cast<int>(GetScreenX()), sy0 = static_cast<int>(GetScreenY());
  long left = sx0 + leftMargin_, top = sy0 + topMargin_;
  long right = left + static_cast<int>(GetWidth() - 2.0f * leftMargin_);
  long bottom = top + static_cast<int>(GetHeight()) - 2 * topMargin_;
  // Direct3D refuses a viewport that reaches outside the render target, so a list partly off the
  // screen is cut to the visible part. If nothing is left, the return below comes before the
  // viewport is touched.
  left = std::max(left, 0L);
  top = std::max(top, 0L);
  right = std::min(right, static_cast<long>(size[0]));
  bottom = std::min(bottom, static_cast<long>(size[1]));
  if (right <= left || bottom <= top) return;
  D3DVIEWPORT8 clip = {static_cast<DWORD>(left), static_cast<DWORD>(top), static_cast<DWORD>(right - left),
                       static_cast<DWORD>(bottom - top), 0.0f, 1.0f};
  // The narrowed viewport cuts entries that are scrolled partly out at the edges of the list area.
  d->SetViewport(&clip);

  const float scaleX = GetScaleX();
  RECT r;
  r.left = static_cast<LONG>(GetScreenX() + leftMargin_ + kHighlightMargin * scaleX);
  r.top = static_cast<LONG>(GetScreenY() + topMargin_);
  // scrollRect_ is relative to the list, so the screen position is added. At scale 1 with the list
  // at x 100, a left margin of 5 and the bar at 184, the items run from 109 to 277 and the
  // highlight from 105 to 281.
  r.right = scrollRect_.left - static_cast<LONG>(kItemInset * scaleX) + sx0 - leftMargin_;
  r.bottom = r.top + itemHeight_;
  const LONG scrolled = static_cast<LONG>(GetScrollValue() * GetScaleY());
  r.top -= scrolled;
  r.bottom -= scrolled;
  const LONG widen = static_cast<LONG>(kHighlightMargin * scaleX);
  for (int i = 0; i < Count(); ++i) {
    // The highlight is drawn before its item, so the picture lies over it.
    if (i == selection_) {
      DrawHighlight(RECT{r.left - widen, r.top, r.right + widen, r.bottom});
    }
    Image* item = items_[static_cast<size_t>(i)];
    // Positions are set anew on each draw because they depend on the scroll value. Items outside
    // the visible area are walked too, which keeps the rectangle in step with the index.
    item->SetPosition(static_cast<float>(r.left), static_cast<float>(r.top), kItemDepth);
    item->Draw();
    r.top += itemHeight_;
    r.bottom += itemHeight_;
  }
  // The whole viewport comes back, or later drawing would stay confined to the list.
  d->SetViewport(&saved);
}
