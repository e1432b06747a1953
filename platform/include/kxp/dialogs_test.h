// Looking inside the dialog layer, for tests and benchmarks: a hook that acts
// in place of a person while a modal dialog runs, a person's clicks and picks,
// and the GTK widgets that show the windows.
#pragma once

#include <functional>
#include <string>

#include "windows.h"

namespace kxp::dialogstest {

// Called once a modal dialog shows, while a test runs (kxp::UnderTest). A
// dialog still open when the hook returns ends with IDCANCEL; without a hook
// every modal dialog ends so at once.
void SetModalHook(std::function<void(HWND dialog)> hook);

// What a person does; each sends what Windows sends for it (BN_CLICKED,
// CBN_SELCHANGE, TCN_SELCHANGING and TCN_SELCHANGE, WM_HSCROLL). Disabled
// controls ignore them.
void Click(HWND control);
void PickItem(HWND comboBox, int index);
void PickTab(HWND tabControl, int index);
void MoveThumb(HWND trackBar, int position);
// The close box of the dialog's frame (WM_SYSCOMMAND SC_CLOSE).
void PressCloseBox(HWND dialog);

// Whether EndDialog has ended a dialog, and with which result.
bool Ended(HWND dialog, INT_PTR* result = nullptr);

// A tab's text and the image list index it shows (empty, -1 when missing).
std::string TabText(HWND tabControl, int index);
int TabImage(HWND tabControl, int index);
// One pixel of image i of an image list as 0xAARRGGBB (0 outside it).
uint32_t ImagePixel(HIMAGELIST list, int image, int x, int y);

// With a display: the GTK widget showing a window (a GtkWidget*), null
// headless; GTK events waiting are handled for up to ms milliseconds.
void* WidgetOf(HWND hwnd);
void Pump(int ms);

}  // namespace kxp::dialogstest
