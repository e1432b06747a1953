// The main dialog: page switching, saving Config.ini, starting the game and
// opening the support page.
#include "ConfigDialog.h"

#include <shellapi.h>

#include "resource.h"

namespace {

constexpr int kPageLeft = 4;
constexpr int kPageGap = 2;
constexpr int kTabImageSize = 16;
constexpr int kTabImageGrowth = 4;
// Must stay the colour PaintTabImages fills its background with, as ImageList_AddMasked turns
// exactly this colour transparent.
constexpr COLORREF kTabImageMask = RGB(0, 128, 128);
// ShellExecuteA reports success with a value above 32, so 32 itself still counts as a failure.
constexpr INT_PTR kShellErrorLimit = 32;
const char kGameProgram[] = "TaleOfVarn.exe";
const char kDuplicateKeys[] = "Some keys were used several times!";

}  // namespace

ConfigDialog::ConfigDialog() : kxp::Dialog(IDD_CONFIG_DIALOG) {
  icon_ = LoadIconA(kxp::ProgramInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

// The tab control uses the image list but does not own it, so it is freed here. The pointer is
// null when OnInitDialog never ran.
ConfigDialog::~ConfigDialog() {
  if (images_) ImageList_Destroy(images_);
}

// The table is static because the caller receives a pointer to it. KXP_END_MESSAGES has to stay
// the last entry, as no count is passed along. A new button needs its handler declared in the
// class and a row here.
const kxp::Dialog::MessageEntry* ConfigDialog::GetMessageMap() const {
  static const MessageEntry kMap[] = {
      KXP_ON_MESSAGE(WM_PAINT, &ConfigDialog::OnPaint),
      KXP_ON_MESSAGE(WM_QUERYDRAGICON, &ConfigDialog::OnQueryDragIcon),
      KXP_ON_MESSAGE(WM_SETFOCUS, &ConfigDialog::OnSetFocus),
      KXP_ON_MESSAGE(WM_ACTIVATE, &ConfigDialog::OnActivate),
      KXP_ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, &ConfigDialog::OnTabChanged),
      KXP_ON_MESSAGE(WM_SYSCOMMAND, &ConfigDialog::OnSysCommand),
      KXP_ON_COMMAND(BN_CLICKED, IDC_EXIT, &ConfigDialog::OnExit),
      KXP_ON_COMMAND(BN_CLICKED, IDC_SAVE, &ConfigDialog::OnSave),
      KXP_ON_COMMAND(BN_CLICKED, IDC_LAUNCH, &ConfigDialog::OnLaunchGame),
      KXP_ON_COMMAND(BN_CLICKED, IDC_SUPPORT, &ConfigDialog::OnSupport),
      KXP_ON_COMMAND(BN_CLICKED, IDC_RESET_KEYS, &ConfigDialog::OnResetKeys),
      KXP_END_MESSAGES,
  };
  return kMap;
}

BOOL ConfigDialog::OnInitDialog() {
  kxp::Dialog::OnInitDialog();
  SetIcon(icon_);

  HWND tab = GetDlgItem(IDC_TAB);
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  // The insert positions are a contract: tab 0 is the main page and tab 1 the game page.
  // OnTabChanged and StoreSettings use the same numbers, so reordering the tabs means changing all
  // three places.
  mainPage_.Create(tab);
  item.pszText = const_cast<char*>("Main Settings");
  item.iImage = 0;
  SendMessageA(tab, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  gamePage_.Create(tab);
  item.pszText = const_cast<char*>("Game Settings");
  item.iImage = 1;
  SendMessageA(tab, TCM_INSERTITEMA, 1, reinterpret_cast<LPARAM>(&item));

  RECT area;
  GetClientRect(tab, &area);
  // With FALSE, TCM_ADJUSTRECT turns the control's whole area into the part below the tab labels.
  // It comes after the tabs are inserted, and only the resulting top is used: a top of 21 puts the
  // pages at y = 23.
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  for (kxp::Dialog* page : {static_cast<kxp::Dialog*>(&mainPage_), static_cast<kxp::Dialog*>(&gamePage_)})
    SetWindowPos(page->GetSafeHwnd(), nullptr, kPageLeft, area.top + kPageGap, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  images_ = ImageList_Create(kTabImageSize, kTabImageSize, ILC_COLOR32 | ILC_MASK, 0, kTabImageGrowth);
  HBITMAP bitmap = LoadBitmapA(kxp::ProgramInstance(), MAKEINTRESOURCEA(IDB_TABS));
  ImageList_AddMasked(images_, bitmap, kTabImageMask);
  // The image list holds its own copy of the pixels, so the bitmap can go at once.
  DeleteObject(bitmap);
  SendMessageA(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));

  std::string program = ProgramFilePath();
  // The folder is the program path up to its last backslash: C:\Games\Varn\Config.exe gives
  // C:\Games\Varn. A path without a backslash gives ".", the current folder.
  size_t cut = program.find_last_of('\\');
  folder_ = cut == std::string::npos ? std::string(".") : program.substr(0, cut);
  settingsPath_ = folder_ + "\\" + ConfigFileName;
  // The file name has to be set before Read, and Read has to come before both SetValues calls,
  // since the pages are filled from config_.
  config_.SetFileName(settingsPath_);
  config_.Read();

  mainPage_.SetValues(config_);
  gamePage_.SetValues(&config_);
  ShowPage(&mainPage_);
  return TRUE;
}

// Both pages share one place on the tab control, so both are hidden before one is shown. The page
// is remembered in lastPage_, which lets OnSetFocus and OnActivate bring it back. This does not
// move the tab selection; a caller that switches pages on its own must do that too.
void ConfigDialog::ShowPage(kxp::Dialog* page) {
  if (!page) return;
  ShowWindow(mainPage_.GetSafeHwnd(), SW_HIDE);
  ShowWindow(gamePage_.GetSafeHwnd(), SW_HIDE);
  ShowWindow(page->GetSafeHwnd(), SW_SHOW);
  SetFocus(page->GetSafeHwnd());
  lastPage_ = page;
  // With no starting control, GetNextDlgTabItem gives the first one that can take the focus; if
  // there is none, the focus stays on the page.
  if (HWND first = GetNextDlgTabItem(page->GetSafeHwnd(), nullptr, FALSE)) SetFocus(first);
}

LRESULT ConfigDialog::OnPaint(WPARAM, LPARAM) {
  HWND hwnd = GetSafeHwnd();
  // Only a minimized window is painted by hand; otherwise the default handling does the work.
  if (!IsIconic(hwnd)) return Default();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  // Centres the icon, with the added 1 rounding an odd remainder up: an area 35 wide and an icon
  // 32 wide give (35 - 32 + 1) / 2 = 2.
  int x = (r.right - r.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (r.bottom - r.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, icon_);
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT ConfigDialog::OnQueryDragIcon(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(icon_); }

// The default handling goes first, because ShowPage then moves the focus on to a control of the
// page. Before the first ShowPage lastPage_ is null and nothing happens.
LRESULT ConfigDialog::OnSetFocus(WPARAM, LPARAM) {
  Default();
  ShowPage(lastPage_);
  return 0;
}

LRESULT ConfigDialog::OnActivate(WPARAM, LPARAM) {
  ShowPage(lastPage_);
  return 0;
}

// Read after the change, so the selection is already the new tab. Any other value, such as -1 for
// no selection, leaves the current page up.
LRESULT ConfigDialog::OnTabChanged(WPARAM, LPARAM) {
  LRESULT tab = SendDlgItemMessageA(GetSafeHwnd(), IDC_TAB, TCM_GETCURSEL, 0, 0);
  if (tab == 0) ShowPage(&mainPage_);
  if (tab == 1) ShowPage(&gamePage_);
  return 0;
}

LRESULT ConfigDialog::OnSysCommand(WPARAM wParam, LPARAM) {
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing: 0xF063 still counts as SC_CLOSE, 0xF060.
  if ((wParam & 0xFFF0) == SC_CLOSE) EndDialog(IDCANCEL);
  return Default();
}

LRESULT ConfigDialog::OnExit(WPARAM, LPARAM) {
  EndDialog(IDCANCEL);
  return 0;
}

void ConfigDialog::ShowError(const std::string& text) {
  MessageBoxA(GetSafeHwnd(), text.c_str(), "Error", MB_OK | MB_ICONSTOP);
}

bool ConfigDialog::StoreSettings() {
  // The check comes before either GetValues, so a refused save leaves both config_ and the file as
  // they were.
  if (HWND box = gamePage_.FindDuplicateKey()) {
    // The tab follows the page, so what is shown and what is selected agree.
    SendDlgItemMessageA(GetSafeHwnd(), IDC_TAB, TCM_SETCURSEL, 1, 0);
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page has to be switched here as well.
    ShowPage(&gamePage_);
    ShowError(kDuplicateKeys);
    // Comes last because ShowPage and the message box both move the focus; the user ends up on the
    // box to correct.
    SetFocus(box);
    return false;
  }
  mainPage_.GetValues(&config_);
  gamePage_.GetValues(&config_);
  // A failed write is shown rather than passed over, so nobody leaves
  // believing the settings stored; the launch that follows goes ahead.
  if (!config_.Write()) ShowError("The settings could not be saved to " + settingsPath_ + ".");
  return true;
}

LRESULT ConfigDialog::OnSave(WPARAM, LPARAM) {
  StoreSettings();
  return 0;
}

LRESULT ConfigDialog::OnLaunchGame(WPARAM, LPARAM) {
  // Duplicate keys stop the launch and keep the dialog open.
  if (!StoreSettings()) return 0;
  // The game reads its files relative to the current folder: it starts in
  // its own folder, wherever the configurator was started from.
  std::string game = folder_ + "\\" + kGameProgram;
  HINSTANCE r = ShellExecuteA(GetSafeHwnd(), "open", game.c_str(), nullptr, folder_.c_str(), SW_SHOW);
  // A game that does not start is shown too; the configurator closes all
  // the same, as after a launch that worked.
  if (reinterpret_cast<INT_PTR>(r) <= kShellErrorLimit) ShowError("The game could not be started from " + game + ".");
  EndDialog(IDOK);
  return 0;
}

// The support page ships beside the program; its file name is a string
// resource of ours.
LRESULT ConfigDialog::OnSupport(WPARAM, LPARAM) {
  char name[MAX_PATH];
  if (!LoadStringA(kxp::ProgramInstance(), IDS_SUPPORT_PAGE, name, sizeof name)) return 0;
  std::string page = folder_ + "\\" + name;
  // Checked first so that a missing page and a page that will not open give different messages.
  if (GetFileAttributesA(page.c_str()) == INVALID_FILE_ATTRIBUTES) {
    ShowError("The support page " + page + " is missing.");
    return 0;
  }
  std::string address = "file://" + kxp::ResolvePath(page.c_str());
  if (reinterpret_cast<INT_PTR>(ShellExecuteA(GetSafeHwnd(), "open", address.c_str(), nullptr, nullptr, SW_SHOW)) <=
      kShellErrorLimit)
    ShowError("The support page " + page + " could not be opened.");
  return 0;
}

// Works on the page alone: Config.ini keeps its old keys until Save or Launch game runs
// StoreSettings.
LRESULT ConfigDialog::OnResetKeys(WPARAM, LPARAM) {
  gamePage_.ResetKeys();
  return 0;
}
