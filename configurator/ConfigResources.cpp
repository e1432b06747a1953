// The configurator's resources: dialog templates (dialog units), strings, the
// icon and two bitmaps painted here (the banner and the tab images).
#include <commctrl.h>
#include <kxp/resources.h>

#include <cmath>
#include <cstdint>

#include "resource.h"

namespace {

// The shared styles leave out visibility, which each item adds through kShown. WS_TABSTOP matters
// beyond the Tab key: ShowPage looks for the first such control to give it the focus.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kShown = WS_VISIBLE;

// The list carries no count; the null pointer marks its end and must stay last.
const char* const kLanguages[] = {"English", "German", nullptr};

// The order of the items is also the order in which Tab visits them. "#130" is the Windows way to
// name a resource by number; being a literal, it does not follow changes in resource.h. Save is
// the default button, so Enter presses it when no other button has the focus.
const kxp::DialogItemResource kMainDialogItems[] = {
    {"STATIC", "#130", IDC_BANNER, 3, 4, 280, 55, SS_BITMAP | kShown, nullptr},
    {WC_TABCONTROLA, "", IDC_TAB, 4, 62, 280, 208, WS_TABSTOP | kShown, nullptr},
    {"BUTTON", "Reset keys", IDC_RESET_KEYS, 292, 14, 50, 16, BS_PUSHBUTTON | WS_TABSTOP | kShown, nullptr},
    {"BUTTON", "Save", IDC_SAVE, 292, 40, 50, 16, BS_DEFPUSHBUTTON | WS_TABSTOP | kShown, nullptr},
    {"BUTTON", "Launch game", IDC_LAUNCH, 292, 66, 50, 16, BS_PUSHBUTTON | WS_TABSTOP | kShown, nullptr},
    {"BUTTON", "Support", IDC_SUPPORT, 292, 92, 50, 16, BS_PUSHBUTTON | WS_TABSTOP | kShown, nullptr},
    {"BUTTON", "Exit", IDC_EXIT, 292, 118, 50, 16, BS_PUSHBUTTON | WS_TABSTOP | kShown, nullptr},
};

// A label cannot take the focus, so its & shortcut goes to the next control: each label must stay
// directly before its box. Adapter and device start disabled, and while they are, the graphic mode
// list is the first control ShowPage can focus.
const kxp::DialogItemResource kMainPageItems[] = {
    {"STATIC", "&Adapter:", IDC_STATIC, 8, 10, 70, 8, SS_LEFT | kShown, nullptr},
    {"COMBOBOX", "", IDC_ADAPTER, 80, 8, 185, 100, kList | WS_DISABLED | kShown, nullptr},
    {"STATIC", "&Device:", IDC_STATIC, 8, 30, 70, 8, SS_LEFT | kShown, nullptr},
    {"COMBOBOX", "", IDC_DEVICE, 80, 28, 185, 100, kList | WS_DISABLED | kShown, nullptr},
    {"STATIC", "&Graphic mode:", IDC_STATIC, 8, 50, 70, 8, SS_LEFT | kShown, nullptr},
    {"COMBOBOX", "", IDC_MODE, 80, 48, 185, 120, kList | kShown, nullptr},
    {"BUTTON", "&Windowed mode", IDC_WINDOWED, 80, 70, 150, 10, kCheck | kShown, nullptr},
    {"BUTTON", "Use &stencil shadows", IDC_STENCIL, 80, 86, 150, 10, kCheck | kShown, nullptr},
    {"STATIC", "&Mouse sensitive:", IDC_STATIC, 8, 110, 70, 8, SS_LEFT | kShown, nullptr},
    {TRACKBAR_CLASSA, "", IDC_SENSITIVITY, 76, 104, 150, 20, TBS_AUTOTICKS | WS_TABSTOP | kShown, nullptr},
    {"STATIC", "Static", IDC_SENSITIVITY_TEXT, 232, 110, 30, 8, SS_LEFT | kShown, nullptr},
    {"BUTTON", "Swap mouse &Y axis", IDC_SWAP_Y, 80, 132, 150, 10, kCheck | kShown, nullptr},
};

// Places a label and its list on a grid with columns 134 units apart and rows 19 apart. Column 1,
// row 7 puts the label at 142, 165 and the list at 200, 163; the list ends at 264, inside the
// page's width of 272. The casts are needed because braces refuse to narrow a computed int to
// short when it is not a constant, and they keep the macro usable either way.
#define KEY_ROW(label, id, column, row)                                                                 \
  {"STATIC", label, IDC_STATIC, static_cast<short>(8 + (column) * 134), static_cast<short>(32 + (row) * 19), \
   58, 8, SS_LEFT | kShown, nullptr},                                                                   \
  {"COMBOBOX", "", id, static_cast<short>(66 + (column) * 134), static_cast<short>(30 + (row) * 19), 64, 120, \
   kList | kShown, nullptr}

const kxp::DialogItemResource kGamePageItems[] = {
    {"STATIC", "Language version:", IDC_STATIC, 8, 10, 70, 8, SS_LEFT | kShown, nullptr},
    {"COMBOBOX", "", IDC_LANGUAGE, 80, 8, 100, 60, kList | kShown, kLanguages},
    KEY_ROW("Forward:", 1008, 0, 0),
    KEY_ROW("Backward:", 1011, 0, 1),
    KEY_ROW("Left:", 1012, 0, 2),
    KEY_ROW("Right:", 1013, 0, 3),
    KEY_ROW("Run/Walk mod:", 1014, 0, 4),
    KEY_ROW("Jump:", 1015, 0, 5),
    KEY_ROW("Use heal potion:", 1016, 0, 6),
    KEY_ROW("Use mana potion:", 1017, 0, 7),
    KEY_ROW("Attack:", 1019, 1, 0),
    KEY_ROW("Weapon 1:", 1022, 1, 1),
    KEY_ROW("Weapon 2:", 1023, 1, 2),
    KEY_ROW("Weapon 3:", 1024, 1, 3),
    KEY_ROW("Weapon 4:", 1025, 1, 4),
    KEY_ROW("Weapon 5:", 1018, 1, 5),
    KEY_ROW("Weapon 6:", 1026, 1, 6),
    KEY_ROW("Weapon 7:", 1027, 1, 7),
};

// WS_VISIBLE is missing on purpose: both pages are created hidden, and ShowPage decides which one
// appears. WS_CHILD and DS_CONTROL let them live inside the tab control.
constexpr DWORD kPageStyle = DS_SETFONT | DS_CONTROL | WS_CHILD;

// Takes the length from the array's type, so the dialogs' item counts follow their tables. A plain
// pointer does not compile here.
template <size_t N>
constexpr size_t Count(const kxp::DialogItemResource (&)[N]) {
  return N;
}

const kxp::DialogResource kDialogs[] = {
    {IDD_CONFIG_DIALOG, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
     0, 0, 352, 274, "Tale of Varn config", "MS Shell Dlg", 8, kMainDialogItems, Count(kMainDialogItems)},
    {IDD_MAIN_SETTINGS, kPageStyle, 0, 0, 272, 190, "", "MS Shell Dlg", 8, kMainPageItems, Count(kMainPageItems)},
    {IDD_GAME_SETTINGS, kPageStyle, 0, 0, 272, 190, "", "MS Shell Dlg", 8, kGamePageItems, Count(kGamePageItems)},
};

// Packs a pixel as 0x00RRGGBB, the reverse of the order in a COLORREF: 0, 128, 128 is 0x008080
// here and 0x808000 from RGB. Values outside 0 to 255 wrap rather than clamp, so painters must
// stay within range.
uint32_t Rgb(int r, int g, int b) {
  return (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) | (b & 0xFF);
}

// The banner: a dusk sky over a range of hills, with a low sun.
void PaintBanner(uint32_t* px, int w, int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // t runs from 0 at the top to just under 1, so the sky goes from 40, 30, 90 towards 190, 90,
      // 60.
      double t = static_cast<double>(y) / h;
      int r = static_cast<int>(40 + 150 * t), g = static_cast<int>(30 + 60 * t), b = static_cast<int>(90 - 30 * t);
      double sx = x - w * 0.72, sy = y - h * 0.62;
      if (sx * sx + sy * sy < (h * 0.22) * (h * 0.22)) {
        r = 250;
        g = 200;
        b = 90;
      }
      // The two waves add up to at most 0.18, so the ridge stays between 0.52 and 0.88 of the
      // height, about 46 to 78 of 89 rows. The hills are painted after the sun and cover its lower
      // part.
      double ridge = h * (0.70 + 0.12 * std::sin(x * 0.031) + 0.06 * std::sin(x * 0.087 + 1.3));
      if (y > ridge) {
        r = 30;
        g = static_cast<int>(60 + 20 * std::sin(x * 0.05));
        b = 45;
      }
      px[y * w + x] = Rgb(r, g, b);
    }
  }
}

// Two 16 x 16 tab images on the mask colour: a screen, and a key.
void PaintTabImages(uint32_t* px, int w, int h) {
  // The same colour as kTabImageMask in the dialog; a pixel left in it becomes transparent.
  const uint32_t mask = Rgb(0, 128, 128);
  for (int i = 0; i < w * h; ++i) px[i] = mask;
  auto put = [&](int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[y * w + x] = c;
  };
  // The image list cuts the picture into cells 16 wide. The screen stays within columns 1 to 14
  // and the key within 17 to 30, so neither reaches into the other's cell.
  for (int y = 2; y < 12; ++y)
    for (int x = 1; x < 15; ++x) put(x, y, (x == 1 || x == 14 || y == 2 || y == 11) ? Rgb(60, 60, 60) : Rgb(70, 130, 220));
  for (int x = 5; x < 11; ++x) put(x, 13, Rgb(60, 60, 60));
  for (int y = 12; y < 14; ++y) put(7, y, Rgb(60, 60, 60)), put(8, y, Rgb(60, 60, 60));
  for (int y = 4; y < 10; ++y)
    for (int x = 17; x < 23; ++x) put(x, y, Rgb(220, 170, 40));
  for (int x = 23; x < 31; ++x) put(x, 6, Rgb(220, 170, 40)), put(x, 7, Rgb(220, 170, 40));
  for (int x = 26; x < 31; x += 2) put(x, 8, Rgb(220, 170, 40)), put(x, 9, Rgb(220, 170, 40));
}

// The program's icon: a screen showing the banner's hills under a sun.
void PaintIcon(uint32_t* px, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The bottom seven rows belong to the frame first; later only the stand, eight pixels wide
      // in the middle, keeps that colour and the rest turns black.
      bool frame = x < 2 || y < 3 || x >= w - 2 || y >= h - 7;
      bool stand = y >= h - 7 && x >= w / 2 - 4 && x < w / 2 + 4;
      uint32_t c = frame ? Rgb(50, 50, 60) : Rgb(60, 50, 110);
      if (!frame && y > h * 0.55 + 3 * std::sin(x * 0.4)) c = Rgb(30, 90, 50);
      double sx = x - w * 0.68, sy = y - h * 0.35;
      // Tested after the ground, so unlike in the banner the sun lies over the hills where they
      // meet. Its radius is 4 pixels.
      if (!frame && sx * sx + sy * sy < 16) c = Rgb(250, 200, 90);
      if (y >= h - 7 && !stand) c = Rgb(0, 0, 0);
      px[y * w + x] = c;
    }
}

const kxp::BitmapResource kIconPictures[] = {{IDR_MAINFRAME, 32, 32, PaintIcon}};

const kxp::BitmapResource kBitmaps[] = {
    {IDB_BANNER, 420, 89, PaintBanner},
    {IDB_TABS, 32, 16, PaintTabImages},
};

const kxp::StringResource kStrings[] = {
    {IDS_SUPPORT_PAGE, "Support.html"},
    {IDS_APP_TITLE, "Varn configurator"},
};
const UINT kIcons[] = {IDR_MAINFRAME};

// The counts written as numbers here do not follow the tables: a new string, icon, dialog or
// bitmap is left out until its count is raised. The result holds pointers to the tables, which
// works because they live as long as the program.
kxp::ProgramResources MakeResources() {
  kxp::ProgramResources r{kStrings, 2, kIcons, 1, nullptr};
  r.dialogs = kDialogs;
  r.dialogCount = 3;
  r.bitmaps = kBitmaps;
  r.bitmapCount = 2;
  r.iconPictures = kIconPictures;
  r.iconPictureCount = 1;
  return r;
}

// The value is not read; initializing it is what registers the resources, before WinMain starts.
// It must stay below the tables, as variables in one file are initialized in order. Constructors
// of global objects in other files cannot count on it having run.
const bool kInstalled = kxp::SetProgramResources(MakeResources());

}  // namespace
