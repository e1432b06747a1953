// The main settings page: adapter, device and mode lists from Direct3D 8,
// the video boxes and the mouse sensitivity track bar.
#include "MainSettingsPage.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "resource.h"

namespace {

// Fills three dependent lists from Direct3D and moves the choices between the controls and a
// settings record. Adapter and device rows carry raw pointers to objects owned through adapters_,
// while mode rows carry an index into the device's modes. A change runs downwards:
// OnAdapterChanged refills the devices and calls OnDeviceChanged, which refills the modes.
// CB_SETCURSEL sends no CBN_SELCHANGE, so code that selects a row must call the handler itself.
// Whenever adapters_ is cleared, adapter_ and device_ must be reset with it.
constexpr float kSensitivityScale = 100.0f;

LPARAM AsItemData(const void* p) { return reinterpret_cast<LPARAM>(p); }

// The data is attached to the row number the box returns, so it stays with its text even if the
// box inserts the row elsewhere than at the end.
void AddEntry(HWND list, const char* text, LPARAM data) {
  LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendMessageA(list, CB_SETITEMDATA, at, data);
}

// The item data of the list's selection as a pointer; null without one.
template <typename T>
T* SelectedItem(HWND list) {
  // T must be the type whose pointer was stored in this list; the cast checks nothing.
  LRESULT sel = SendMessageA(list, CB_GETCURSEL, 0, 0);
  return sel == CB_ERR ? nullptr : reinterpret_cast<T*>(SendMessageA(list, CB_GETITEMDATA, sel, 0));
}

}  // namespace

MainSettingsPage::MainSettingsPage() : kxp::Dialog(IDD_MAIN_SETTINGS) {}

const kxp::Dialog::MessageEntry* MainSettingsPage::GetMessageMap() const {
  // Static, because the caller receives a pointer to the table that must stay valid after the
  // return.
  static const MessageEntry kMap[] = {
      KXP_ON_MESSAGE(WM_QUERYDRAGICON, &MainSettingsPage::OnDefault),
      KXP_ON_MESSAGE(WM_SYSCOMMAND, &MainSettingsPage::OnDefault),
      KXP_ON_MESSAGE(WM_DESTROY, &MainSettingsPage::OnDestroy),
      KXP_ON_COMMAND(CBN_SELCHANGE, IDC_ADAPTER, &MainSettingsPage::OnAdapterChanged),
      KXP_ON_COMMAND(CBN_SELCHANGE, IDC_DEVICE, &MainSettingsPage::OnDeviceChanged),
      KXP_ON_COMMAND(CBN_SELCHANGE, IDC_MODE, &MainSettingsPage::OnModeChanged),
      KXP_ON_MESSAGE(WM_HSCROLL, &MainSettingsPage::OnHScroll),
      KXP_END_MESSAGES,
  };
  return kMap;
}

BOOL MainSettingsPage::OnInitDialog() {
  kxp::Dialog::OnInitDialog();
  icon_ = LoadIconA(kxp::ProgramInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME));
  SetIcon(icon_);
  HWND track = GetDlgItem(IDC_SENSITIVITY);
  // Positions are hundredths of the sensitivity, so 1 to 100 stands for 0.01 to 1.00. The step of
  // 5 applies to the keys and page clicks; dragging can still reach the positions between.
  SendMessageA(track, TBM_SETRANGE, TRUE, MAKELONG(kSensitivityMin, kSensitivityMax));
  SendMessageA(track, TBM_SETLINESIZE, 0, kSensitivityStep);
  SendMessageA(track, TBM_SETPAGESIZE, 0, kSensitivityStep);
  SendMessageA(track, TBM_SETTICFREQ, kSensitivityStep, 0);
  return TRUE;
}

LRESULT MainSettingsPage::OnDefault(WPARAM, LPARAM) { return Default(); }

LRESULT MainSettingsPage::OnDestroy(WPARAM, LPARAM) {
  adapter_ = nullptr;
  device_ = nullptr;
  adapters_.clear();
  return 0;
}

// Appends to adapters_ without clearing it, so a caller has to empty it first, as SetValues does,
// or each adapter is listed twice.
HRESULT MainSettingsPage::EnumerateAdapters() {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) return E_FAIL;
  UINT count = d3d->GetAdapterCount();
  for (UINT i = 0; i < count; ++i) {
    D3DADAPTER_IDENTIFIER8 id{};
    d3d->GetAdapterIdentifier(i, D3DENUM_NO_WHQL_LEVEL, &id);
    adapters_.push_back(std::make_unique<AdapterInfo>(d3d, i, id));
  }
  d3d->Release();
  HWND list = GetDlgItem(IDC_ADAPTER);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  // Each AdapterInfo is held by its own unique_ptr, so the row pointers survive a move of the
  // vector's storage, but not a clear.
  for (const auto& a : adapters_) AddEntry(list, a->identifier.Description, AsItemData(a.get()));
  SendMessageA(list, CB_SETCURSEL, 0, 0);
  // With no adapters nothing is selected, and this call then sets adapter_ and device_ to null and
  // empties the lower lists.
  OnAdapterChanged(0, 0);
  return S_OK;
}

LRESULT MainSettingsPage::OnAdapterChanged(WPARAM, LPARAM) {
  adapter_ = SelectedItem<AdapterInfo>(GetDlgItem(IDC_ADAPTER));
  HWND devices = GetDlgItem(IDC_DEVICE);
  SendMessageA(devices, CB_RESETCONTENT, 0, 0);
  if (adapter_) {
    for (const auto& d : adapter_->devices) {
      const char* text = d->type == D3DDEVTYPE_HAL ? "HAL - hardware acceleration enabled" : "REF - software emulation";
      AddEntry(devices, text, AsItemData(d.get()));
    }
  }
  SendMessageA(devices, CB_SETCURSEL, 0, 0);
  return OnDeviceChanged(0, 0);
}

LRESULT MainSettingsPage::OnDeviceChanged(WPARAM, LPARAM) {
  device_ = SelectedItem<DeviceInfo>(GetDlgItem(IDC_DEVICE));
  HWND modes = GetDlgItem(IDC_MODE);
  SendMessageA(modes, CB_RESETCONTENT, 0, 0);
  // Without a device the mode list stays empty, which later makes GetValues return -1.
  if (!device_) return 0;
  for (size_t i = 0; i < device_->modes.size(); ++i) {
    const DisplayMode& m = device_->modes[i];
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d - %d bpp", static_cast<int>(m.Width), static_cast<int>(m.Height), m.bpp);
    // The index is stored instead of a pointer, and GetValues checks it against the size of the
    // current device's modes.
    AddEntry(modes, text, static_cast<LPARAM>(i));
  }
  SendMessageA(modes, CB_SETCURSEL, 0, 0);
  return 0;
}

// The game always starts full screen: any mode choice clears and locks the
// windowed box.
LRESULT MainSettingsPage::OnModeChanged(WPARAM, LPARAM) {
  if (SendDlgItemMessageA(GetSafeHwnd(), IDC_MODE, CB_GETCURSEL, 0, 0) == CB_ERR) return 0;
  CheckDlgButton(GetSafeHwnd(), IDC_WINDOWED, BST_UNCHECKED);
  EnableWindow(GetDlgItem(IDC_WINDOWED), FALSE);
  return 0;
}

// The position is read from the track bar itself, so the message parameters aren't needed.
LRESULT MainSettingsPage::OnHScroll(WPARAM, LPARAM) {
  UpdateSensitivityText();
  return Default();
}

void MainSettingsPage::UpdateSensitivityText() {
  int pos = static_cast<int>(SendDlgItemMessageA(GetSafeHwnd(), IDC_SENSITIVITY, TBM_GETPOS, 0, 0));
  char text[32];
  std::snprintf(text, sizeof text, "%0.2f", pos * 0.01);
  SetDlgItemTextA(GetSafeHwnd(), IDC_SENSITIVITY_TEXT, text);
}

// Works from the top list down, since each selection refills the lists below it and would discard
// a choice made there earlier.
void MainSettingsPage::SetValues(const GameConfig& config) {
  HWND hwnd = GetSafeHwnd();
  adapter_ = nullptr;
  device_ = nullptr;
  adapters_.clear();
  EnumerateAdapters();

  // A negative ordinal selects no adapter, and the lists stay empty.
  int adapter = config.Adapter < static_cast<int>(adapters_.size()) ? config.Adapter : 0;
  SendDlgItemMessageA(hwnd, IDC_ADAPTER, CB_SETCURSEL, adapter, 0);
  OnAdapterChanged(0, 0);

  // Row 0 stays the choice when the adapter has no device of the wanted type.
  int device = 0;
  if (adapter_) {
    D3DDEVTYPE wanted = config.UseHAL ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF;
    for (size_t i = 0; i < adapter_->devices.size(); ++i)
      if (adapter_->devices[i]->type == wanted) {
        device = static_cast<int>(i);
        break;
      }
  }
  SendDlgItemMessageA(hwnd, IDC_DEVICE, CB_SETCURSEL, device, 0);
  OnDeviceChanged(0, 0);

  if (device_) {
    // If no mode matches size and depth, the first row, selected by OnDeviceChanged, remains. Row
    // i is taken to be mode i, so this list must not be sorted.
    for (size_t i = 0; i < device_->modes.size(); ++i) {
      const DisplayMode& m = device_->modes[i];
      if (static_cast<int>(m.Width) == config.XRes && static_cast<int>(m.Height) == config.YRes &&
          m.bpp == config.Depth) {
        SendDlgItemMessageA(hwnd, IDC_MODE, CB_SETCURSEL, i, 0);
        break;
      }
    }
  }
  CheckDlgButton(hwnd, IDC_WINDOWED, config.Windowed ? BST_CHECKED : BST_UNCHECKED);
  // Has to follow the line that sets the windowed box: with a mode selected it unchecks the box
  // again, whatever the record says.
  OnModeChanged(0, 0);

  CheckDlgButton(hwnd, IDC_STENCIL, config.StencilShadows ? BST_CHECKED : BST_UNCHECKED);
  // The file may hold any text: out-of-range values and non-numbers are
  // clamped before they become a position, which is rounded (not cut) so that
  // a saved 0.57 shows as 57 again instead of creeping down by one each save.
  float s = config.MouseSensitivity * kSensitivityScale;
  // A value of 2.5 becomes 250 and is held at 100. NaN needs its own test because std::clamp would
  // hand it back unchanged.
  float clamped = std::isnan(s) ? kSensitivityMin : std::clamp<float>(s, kSensitivityMin, kSensitivityMax);
  SendDlgItemMessageA(hwnd, IDC_SENSITIVITY, TBM_SETPOS, TRUE, static_cast<LPARAM>(std::lround(clamped)));
  UpdateSensitivityText();
  CheckDlgButton(hwnd, IDC_SWAP_Y, config.SwapYAxis ? BST_CHECKED : BST_UNCHECKED);
}

// All checks come before the first write, so a failure can't leave the record half changed.
int MainSettingsPage::GetValues(GameConfig* config) {
  HWND hwnd = GetSafeHwnd();
  LRESULT sel = SendDlgItemMessageA(hwnd, IDC_MODE, CB_GETCURSEL, 0, 0);
  if (sel == CB_ERR || !adapter_ || !device_) return -1;
  size_t index = static_cast<size_t>(SendDlgItemMessageA(hwnd, IDC_MODE, CB_GETITEMDATA, sel, 0));
  // Also catches a failed CB_GETITEMDATA, whose CB_ERR turns into a huge unsigned index.
  if (index >= device_->modes.size()) return -1;
  const DisplayMode& m = device_->modes[index];
  config->Adapter = static_cast<int>(adapter_->ordinal);
  config->XRes = static_cast<int>(m.Width);
  config->YRes = static_cast<int>(m.Height);
  config->Depth = m.bpp;
  config->UseHAL = device_->type == D3DDEVTYPE_HAL ? 1 : 0;
  config->Windowed = IsDlgButtonChecked(hwnd, IDC_WINDOWED) == BST_CHECKED ? 1 : 0;
  config->StencilShadows = IsDlgButtonChecked(hwnd, IDC_STENCIL) == BST_CHECKED ? 1 : 0;
  int pos = static_cast<int>(SendDlgItemMessageA(hwnd, IDC_SENSITIVITY, TBM_GETPOS, 0, 0));
  config->MouseSensitivity = static_cast<float>(pos * 0.01);
  config->SwapYAxis = IsDlgButtonChecked(hwnd, IDC_SWAP_Y) == BST_CHECKED;
  return 0;
}
