// Inside the dialog layer: dialog boxes and their controls from the program's
// templates, for the configurator only (the game never loads this library).
//
// What it stands in for: the dialog manager (DialogBoxParamA and friends), the
// standard controls (buttons, check boxes, drop-down lists, static text and
// pictures) and the common controls the configurator uses (tab control, track
// bar, image lists).
// What backs it: every dialog and control is a window of the platform layer's
// table (CreateWindowExA of the classes registered here) and its whole state
// (entries, selection, check, position, tabs) lives in a Control record here,
// so everything works without a display. With one (gtk_init_check), each
// window is mirrored by a GTK 3 widget: a GtkWindow or GtkFixed per dialog, a
// GtkNotebook for the tab control, GtkComboBoxText, GtkCheckButton, GtkButton,
// GtkLabel, GtkImage and GtkScale for the controls. The records stay the truth;
// GTK signals from a person are turned into the notifications Windows sends,
// while values the program sets are pushed to GTK with the signal blocked.
// Not covered yet: edit fields, list boxes, property sheets, keyboard
// navigation between controls (GTK's own), owner drawing, dialog fonts other
// than the one measured size.
// How tests look inside: kxp/dialogs_test.h (a modal hook in place of a
// person, user-like clicks and picks, the GTK widget of a window).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commctrl.h"
#include "kxp/resources.h"
#include "windows.h"

namespace kxp::dlg {

// Class names of the layer's windows.
inline constexpr const char kDialogClass[] = "#32770";
inline constexpr const char kButtonClass[] = "BUTTON";
inline constexpr const char kComboClass[] = "COMBOBOX";
inline constexpr const char kStaticClass[] = "STATIC";

enum class Kind { Dialog, Button, CheckBox, GroupBox, Combo, Label, Picture, Tab, TrackBar };

struct ComboItem {
  std::string text;
  LPARAM data = 0;
};

struct TabItem {
  std::string text;
  int image = -1;
};

// A picture: 0x00RRGGBB pixels, rows top first.
struct Bitmap {
  HBITMAP__ handle{};
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

struct ImageList {
  HIMAGELIST__ handle{};
  int cx = 0;
  int cy = 0;
  // Images as 0xAARRGGBB (alpha 0 where the mask colour stood).
  std::vector<std::vector<uint32_t>> images;
};

// One window of the layer, dialog or control.
struct Control {
  Kind kind = Kind::Label;
  HWND hwnd = nullptr;
  HWND parent = nullptr;
  int id = 0;
  DWORD style = 0;
  // Drop-down list.
  std::vector<ComboItem> items;
  int selection = CB_ERR;
  // Check box.
  int check = BST_UNCHECKED;
  // Track bar.
  int minPos = 0, maxPos = 100, pos = 0, lineSize = 1, pageSize = 20, ticFreq = 1;
  // Tab control.
  std::vector<TabItem> tabs;
  int tabSelection = -1;
  HIMAGELIST imageList = nullptr;
  unsigned tabsVersion = 0;          // counts changes of the tabs or their images
  unsigned tabsShown = ~0u;          // the version GTK shows
  // Picture.
  HBITMAP bitmap = nullptr;
  // Dialog.
  DLGPROC proc = nullptr;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  LRESULT messageResult = 0;
  SIZE baseUnits{};                  // horizontal, vertical dialog base units in pixels
  std::vector<HWND> children;        // controls in template order (the tab order)
  HWND lastFocus = nullptr;
  // The GTK widgets mirroring it (null without a display).
  void* widget = nullptr;            // the outermost widget, placed in the parent's container
  void* container = nullptr;         // where its children go (dialogs, the tab control)
  void* inner = nullptr;             // the widget that carries the value (notebook, scale, combo)
};

struct Layer {
  std::map<HWND, std::unique_ptr<Control>> windows;
  std::map<HBITMAP, std::unique_ptr<Bitmap>> bitmaps;
  std::map<HIMAGELIST, std::unique_ptr<ImageList>> imageLists;
  std::function<void(HWND)> modalHook;
  bool classesRegistered = false;
};
Layer& Dialogs();
Control* Find(HWND hwnd);
// The dialog a control sits in (the window itself for a dialog).
Control* DialogOf(HWND hwnd);

// Registers the window classes once (first dialog made).
void EnsureClasses();
// The window procedures of the classes.
LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ControlWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// What a person does: each changes the record, updates GTK and sends the
// notification Windows sends.
void UserClick(Control& c);
void UserPickItem(Control& c, int index);
void UserPickTab(Control& c, int index);
void UserMoveThumb(Control& c, int pos);

const Bitmap* FindBitmap(HBITMAP bitmap);
const ImageList* FindImageList(HIMAGELIST list);

// --- the GTK backing (gtk_backing.cpp) ---
// Each call does nothing without a display.
bool StartBacking();                   // gtk_init_check once; true when GTK is up
bool BackingUp();
SIZE MeasureBaseUnits(const char* font, int pointSize);  // {0,0} without GTK
void BackWindow(Control& c, const char* text);           // makes and places the widget
void BackDestroy(Control& c);
void BackVisible(Control& c, bool visible);
void BackEnabled(Control& c, bool enabled);
void BackText(Control& c, const char* text);
void BackGeometry(Control& c);
void BackFocus(Control& c);
void BackValue(Control& c);            // check, entries and selection, position, tabs, picture
void BackTitle(Control& c, const char* text);
void BackIcon(Control& c, HICON icon);
// Runs pending GTK events; with wait, blocks for the next one first.
void PumpBacking(bool wait);
// The GTK message box over the owner, as MessageBoxA's provider.
int BackMessageBox(HWND owner, const char* text, const char* caption, UINT type);

}  // namespace kxp::dlg
