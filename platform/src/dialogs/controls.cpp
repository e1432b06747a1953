// The controls' window procedure: buttons, check boxes, drop-down lists,
// static text and pictures, the tab control and the track bar, each holding
// its whole state in its record. Values the program sets notify nobody; only
// a person's actions (the User* calls) send notifications.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "dialogs_internal.h"

namespace kxp::dlg {
namespace {

// The tab control's display area inside its client rectangle, in pixels:
// the row of tabs on top, a thin frame around.
constexpr int kTabFrame = 2;
// In vertical dialog units, eight to the height of the dialog's font; TCM_ADJUSTRECT turns it into
// pixels.
constexpr int kTabRowDialogUnits = 12;

// Class names other than the dialog's are compared without regard to case. A null or unrecognised
// name ends up as a label, or as a picture if the style's static type says so.
Kind KindOf(const char* className, DWORD style) {
  if (!className) return Kind::Label;
  if (std::strcmp(className, kDialogClass) == 0) return Kind::Dialog;
  if (strcasecmp(className, kButtonClass) == 0) {
    // The type bits hold one number, not separate flags, so they are masked out and compared
    // whole.
    DWORD type = style & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) return Kind::CheckBox;
    if (type == BS_GROUPBOX) return Kind::GroupBox;
    return Kind::Button;
  }
  if (strcasecmp(className, kComboClass) == 0) return Kind::Combo;
  if (strcasecmp(className, WC_TABCONTROLA) == 0) return Kind::Tab;
  if (strcasecmp(className, TRACKBAR_CLASSA) == 0) return Kind::TrackBar;
  DWORD type = style & SS_TYPEMASK;
  return type == SS_BITMAP || type == SS_ICON ? Kind::Picture : Kind::Label;
}

// SendMessageA returns only after the parent has handled the message, and the parent may destroy
// the control meanwhile. Callers therefore notify last and don't touch the record afterwards.
void Notify(const Control& c, WORD code) {
  if (c.parent) SendMessageA(c.parent, WM_COMMAND, MAKEWPARAM(c.id, code), reinterpret_cast<LPARAM>(c.hwnd));
}

LRESULT ComboMessage(Control& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  int count = static_cast<int>(c.items.size());
  // The cast through a signed type keeps an index of -1 negative, so it counts as invalid.
  int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  bool valid = index >= 0 && index < count;
  switch (msg) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // CB_INSERTSTRING with -1, or with an index past the end, appends just as CB_ADDSTRING does.
      int at = msg == CB_ADDSTRING || index < 0 || index > count ? count : index;
      c.items.insert(c.items.begin() + at, ComboItem{text ? text : "", 0});
      // Keeps the same item selected: with item 2 selected, an insert at 1 makes it 3. No
      // selection is CB_ERR (-1), which is below any position and stays as it is.
      if (c.selection >= at) ++c.selection;
      BackValue(c);
      return at;
    }
    case CB_DELETESTRING:
      if (!valid) return CB_ERR;
      c.items.erase(c.items.begin() + index);
      // Deleting the selected item leaves nothing selected; deleting an earlier one moves the
      // selection down with its item.
      if (c.selection == index) c.selection = CB_ERR;
      else if (c.selection > index) --c.selection;
      BackValue(c);
      // count was taken before the erase, so this is the number of items left.
      return count - 1;
    case CB_RESETCONTENT:
      c.items.clear();
      c.selection = CB_ERR;
      BackValue(c);
      return 0;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return c.selection;
    case CB_SETCURSEL:
      // An invalid index, -1 included, clears the selection and returns CB_ERR.
      c.selection = valid ? index : CB_ERR;
      BackValue(c);
      return valid ? index : CB_ERR;
    case CB_GETITEMDATA: return valid ? c.items[index].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid) return CB_ERR;
      c.items[index].data = lParam;
      return TRUE;
    case CB_GETLBTEXTLEN: return valid ? static_cast<LRESULT>(c.items[index].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
      if (!valid || !lParam) return CB_ERR;
      const std::string& t = c.items[index].text;
      // Copies the terminating zero too, so the caller's buffer needs one byte more than
      // CB_GETLBTEXTLEN reports.
      std::memcpy(reinterpret_cast<char*>(lParam), t.c_str(), t.size() + 1);
      return static_cast<LRESULT>(t.size());
    }
    default: return DefWindowProcA(c.hwnd, msg, wParam, lParam);
  }
}

LRESULT TabMessage(Control& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  int count = static_cast<int>(c.tabs.size());
  int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (msg) {
    case TCM_INSERTITEMA: {
      const TCITEMA* item = reinterpret_cast<const TCITEMA*>(lParam);
      if (!item) return -1;
      TabItem t;
      if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
      if (item->mask & TCIF_IMAGE) t.image = item->iImage;
      int at = std::clamp(index, 0, count);
      c.tabs.insert(c.tabs.begin() + at, t);
      // Goes up when the tabs or their image list change, but not when only the selection does.
      ++c.tabsVersion;
      // With nothing selected, an insert selects tab 0. Otherwise an insert at or before the
      // selected tab moves the selection along with it.
      if (c.tabSelection < 0) c.tabSelection = 0;
      else if (c.tabSelection >= at && count > 0) ++c.tabSelection;
      BackValue(c);
      return at;
    }
    case TCM_GETITEMCOUNT: return count;
    case TCM_GETCURSEL: return c.tabSelection;
    case TCM_SETCURSEL: {
      // Unlike the drop-down list, a bad index leaves the current selection alone.
      if (index < 0 || index >= count) return -1;
      int old = c.tabSelection;
      c.tabSelection = index;
      BackValue(c);
      return old;
    }
    case TCM_DELETEALLITEMS:
      c.tabs.clear();
      c.tabSelection = -1;
      ++c.tabsVersion;
      BackValue(c);
      return TRUE;
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = c.imageList;
      c.imageList = reinterpret_cast<HIMAGELIST>(lParam);
      ++c.tabsVersion;
      BackValue(c);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(c.imageList);
    case TCM_ADJUSTRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      Control* d = DialogOf(c.parent);
      // A font height of 16 gives 12 * 16 / 8 = 24 pixels; without a dialog the height 13 gives
      // 19, rounded down.
      int row = kTabRowDialogUnits * (d ? d->baseUnits.cy : 13) / 8;
      // With a row of 19, the display area (10, 30, 110, 130) becomes the window rectangle (8, 9,
      // 112, 132), and FALSE turns it back.
      int sign = wParam ? -1 : 1;  // TRUE: display area -> window rectangle
      r->left += sign * kTabFrame;
      r->right -= sign * kTabFrame;
      r->top += sign * (row + kTabFrame);
      r->bottom -= sign * kTabFrame;
      return 0;
    }
    default: return DefWindowProcA(c.hwnd, msg, wParam, lParam);
  }
}

LRESULT TrackBarMessage(Control& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case TBM_GETPOS: return c.pos;
    case TBM_GETRANGEMIN: return c.minPos;
    case TBM_GETRANGEMAX: return c.maxPos;
    case TBM_SETRANGE:
      // Each end is a signed 16-bit half of lParam, so 0xFFF6 means -10. A maximum below the
      // minimum is raised to it, because std::clamp needs its bounds in order.
      c.minPos = static_cast<short>(LOWORD(lParam));
      c.maxPos = std::max<int>(c.minPos, static_cast<short>(HIWORD(lParam)));
      c.pos = std::clamp(c.pos, c.minPos, c.maxPos);
      BackValue(c);
      return 0;
    case TBM_SETPOS:
      c.pos = std::clamp(static_cast<int>(lParam), c.minPos, c.maxPos);
      BackValue(c);
      return 0;
    case TBM_SETTICFREQ:
      // A frequency of 0 or less is stored as 1.
      c.ticFreq = std::max(1, static_cast<int>(wParam));
      BackValue(c);
      return 0;
    case TBM_SETPAGESIZE: {
      int old = c.pageSize;
      c.pageSize = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return c.pageSize;
    case TBM_SETLINESIZE: {
      int old = c.lineSize;
      c.lineSize = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return c.lineSize;
    default: return DefWindowProcA(c.hwnd, msg, wParam, lParam);
  }
}

}  // namespace

Layer& Dialogs() {
  static Layer* layer = new Layer;  // lives for the whole process
  return *layer;
}

// The pointer is borrowed from the map and dies with the record in WM_DESTROY. Look it up again
// after any call that may send messages.
Control* Find(HWND hwnd) {
  auto it = Dialogs().windows.find(hwnd);
  return it == Dialogs().windows.end() ? nullptr : it->second.get();
}

LRESULT CALLBACK ControlWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Handled before the lookup, because this message is what creates the record.
  if (msg == WM_NCCREATE) {
    const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto c = std::make_unique<Control>();
    c->hwnd = hwnd;
    c->style = static_cast<DWORD>(cs->style);
    c->kind = KindOf(cs->lpszClass, c->style);
    // Only a child window has a parent and an id here. For other windows hwndParent is an owner
    // and hMenu a real menu, so neither is taken over.
    c->parent = (cs->style & WS_CHILD) ? cs->hwndParent : nullptr;
    c->id = (cs->style & WS_CHILD) ? static_cast<int>(reinterpret_cast<INT_PTR>(cs->hMenu)) : 0;
    if (Control* p = Find(c->parent)) p->children.push_back(hwnd);
    // Moving the unique_ptr hands over ownership without moving the record, so this reference
    // stays valid.
    Control& made = *c;
    Dialogs().windows[hwnd] = std::move(c);
    BackWindow(made, cs->lpszName);
    return TRUE;
  }
  Control* c = Find(hwnd);
  // Messages that arrive before the record exists or after it is erased, such as WM_NCDESTROY, get
  // the default handling.
  if (!c) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_DESTROY: {
      // Runs while the record still exists; the parent's references to this window are dropped
      // next, and the erase comes last.
      BackDestroy(*c);
      if (Control* p = Find(c->parent)) {
        auto& kids = p->children;
        kids.erase(std::remove(kids.begin(), kids.end(), hwnd), kids.end());
        if (p->lastFocus == hwnd) p->lastFocus = nullptr;
      }
      // Frees the record, so c must not be used past this point.
      Dialogs().windows.erase(hwnd);
      return 0;
    }
    case WM_SHOWWINDOW: BackVisible(*c, wParam != 0); return 0;
    case WM_MOVE:
    case WM_SIZE: BackGeometry(*c); return 0;
    case WM_ENABLE: BackEnabled(*c, wParam != 0); return 0;
    case WM_SETFOCUS:
      if (Control* d = DialogOf(c->parent)) d->lastFocus = hwnd;
      BackFocus(*c);
      return 0;
    default: break;
  }
  switch (c->kind) {
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::GroupBox:
      switch (msg) {
        case BM_GETCHECK: return c->check;
        case BM_SETCHECK:
          // Two states only: any other value, BST_INDETERMINATE included, unchecks.
          c->check = static_cast<int>(wParam) == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
          BackValue(*c);
          return 0;
        // Takes the same path as a person's click, so a disabled control ignores it and the parent
        // is notified.
        case BM_CLICK: UserClick(*c); return 0;
        default: break;
      }
      break;
    case Kind::Combo: return ComboMessage(*c, msg, wParam, lParam);
    case Kind::Tab: return TabMessage(*c, msg, wParam, lParam);
    case Kind::TrackBar: return TrackBarMessage(*c, msg, wParam, lParam);
    case Kind::Picture:
      if (msg == STM_SETIMAGE && wParam == IMAGE_BITMAP) {
        HBITMAP old = c->bitmap;
        c->bitmap = reinterpret_cast<HBITMAP>(lParam);
        // A bitmap picture takes the bitmap's size, unless told to centre it.
        const Bitmap* b = FindBitmap(c->bitmap);
        // An unknown or null bitmap leaves the window's size as it was.
        if (b && !(c->style & SS_CENTERIMAGE))
          SetWindowPos(hwnd, nullptr, 0, 0, b->width, b->height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // SetWindowPos sends messages back into this procedure, so the record is looked up again
        // before use.
        if ((c = Find(hwnd))) BackValue(*c);
        // The previous bitmap is handed back to the caller and not deleted here.
        return reinterpret_cast<LRESULT>(old);
      }
      if (msg == STM_GETIMAGE) return reinterpret_cast<LRESULT>(c->bitmap);
      break;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void UserClick(Control& c) {
  if (!IsWindowEnabled(c.hwnd)) return;
  // Only the automatic kind toggles itself; a plain BS_CHECKBOX just notifies, and the program
  // sets the check.
  if (c.kind == Kind::CheckBox && (c.style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    c.check = c.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    BackValue(c);
  }
  Notify(c, BN_CLICKED);
}

void UserPickItem(Control& c, int index) {
  // Picking the item already selected still notifies, whereas UserPickTab ignores a repeated pick.
  if (!IsWindowEnabled(c.hwnd) || index < 0 || index >= static_cast<int>(c.items.size())) return;
  c.selection = index;
  BackValue(c);
  Notify(c, CBN_SELCHANGE);
}

void UserPickTab(Control& c, int index) {
  if (index < 0 || index >= static_cast<int>(c.tabs.size()) || index == c.tabSelection) return;
  // Copied because the parent's handler may destroy the control, and c with it.
  HWND self = c.hwnd, parent = c.parent;
  NMHDR nm{self, static_cast<UINT_PTR>(c.id), TCN_SELCHANGING};
  // A nonzero answer to TCN_SELCHANGING refuses the change, so tabSelection is left alone.
  if (parent && SendMessageA(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm))) {
    if (Control* still = Find(self)) BackValue(*still);  // refused: GTK shows the old tab again
    return;
  }
  Control* t = Find(self);
  if (!t) return;
  t->tabSelection = index;
  BackValue(*t);
  nm.code = TCN_SELCHANGE;
  // Sent after the new selection is stored, so a handler that asks with TCM_GETCURSEL gets the new
  // tab.
  if (parent) SendMessageA(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void UserMoveThumb(Control& c, int pos) {
  if (!IsWindowEnabled(c.hwnd)) return;
  HWND self = c.hwnd, parent = c.parent;
  c.pos = std::clamp(pos, c.minPos, c.maxPos);
  BackValue(c);
  // The position travels in the upper 16 bits, so a negative one has to be read back as a signed
  // short.
  WPARAM thumb = MAKEWPARAM(TB_THUMBPOSITION, c.pos);
  if (parent) SendMessageA(parent, WM_HSCROLL, thumb, reinterpret_cast<LPARAM>(self));
  // The end of the drag is reported only if the control survived the parent's handling of the
  // first message.
  if (parent && Find(self)) SendMessageA(parent, WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(self));
}

}  // namespace kxp::dlg
