// The dialog layer's test hooks (kxp/dialogs_test.h).
#include <chrono>
#include <thread>

#include "dialogs_internal.h"
#include "kxp/dialogs_test.h"

namespace kxp::dialogstest {

using namespace kxp::dlg;

// Lets a test act on dialogs by window handle. Click, PickItem, PickTab and MoveThumb look the
// Control up with Find and pass it to the matching User handler, doing nothing for an unknown
// handle; the reading hooks answer that case with an empty text, -1, 0 or null. Pump then runs
// posted messages and the backing's own events.
void SetModalHook(std::function<void(HWND)> hook) { Dialogs().modalHook = std::move(hook); }

void Click(HWND control) {
  if (Control* c = Find(control)) UserClick(*c);
}

void PickItem(HWND comboBox, int index) {
  if (Control* c = Find(comboBox)) UserPickItem(*c, index);
}

void PickTab(HWND tabControl, int index) {
  if (Control* c = Find(tabControl)) UserPickTab(*c, index);
}

void MoveThumb(HWND trackBar, int position) {
  if (Control* c = Find(trackBar)) UserMoveThumb(*c, position);
}

// Sent, not posted: the dialog's window procedure has handled SC_CLOSE by the time this returns.
void PressCloseBox(HWND dialog) { SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

// Writes *result only once the dialog has ended.
bool Ended(HWND dialog, INT_PTR* result) {
  Control* d = Find(dialog);
  if (!d || !d->ended) return false;
  if (result) *result = d->result;
  return true;
}

std::string TabText(HWND tabControl, int index) {
  Control* c = Find(tabControl);
  return c && index >= 0 && index < static_cast<int>(c->tabs.size()) ? c->tabs[index].text : std::string();
}

int TabImage(HWND tabControl, int index) {
  Control* c = Find(tabControl);
  return c && index >= 0 && index < static_cast<int>(c->tabs.size()) ? c->tabs[index].image : -1;
}

uint32_t ImagePixel(HIMAGELIST list, int image, int x, int y) {
  const ImageList* l = FindImageList(list);
  if (!l || image < 0 || image >= static_cast<int>(l->images.size()) || x < 0 || y < 0 || x >= l->cx || y >= l->cy)
    return 0;
  // Rows of cx pixels follow one another: with cx 16, pixel (3, 2) is at 2 * 16 + 3 = 35.
  return l->images[image][static_cast<size_t>(y) * l->cx + x];
}

void* WidgetOf(HWND hwnd) {
  Control* c = Find(hwnd);
  return c ? c->widget : nullptr;
}

void Pump(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The clock is tested after the body, so Pump(0) still makes one pass.
  do {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    PumpBacking(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < end);
}

}  // namespace kxp::dialogstest
