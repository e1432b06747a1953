// The first tab of the configurator: display adapter, device type and mode,
// the windowed and stencil boxes, mouse sensitivity and the swapped Y axis.
#pragma once

#include <kxp/dlgframe.h>

#include <memory>
#include <vector>

#include "AdapterInfo.h"
#include "GameConfig.h"

class MainSettingsPage : public kxp::Dialog {
 public:
  MainSettingsPage();

  // Lists what Direct3D reports and selects the record's choices.
  void SetValues(const GameConfig& config);
  // Copies the choices into the record; -1 (record untouched) without a mode.
  int GetValues(GameConfig* config);
  // Lists the adapters; E_FAIL without Direct3D 8.
  HRESULT EnumerateAdapters();

  const std::vector<std::unique_ptr<AdapterInfo>>& Adapters() const { return adapters_; }

  static constexpr int kSensitivityMin = 1;
  static constexpr int kSensitivityMax = 100;
  static constexpr int kSensitivityStep = 5;

 protected:
  BOOL OnInitDialog() override;
  const MessageEntry* GetMessageMap() const override;

 private:
  MessageHandler OnDestroy, OnHScroll, OnDefault;
  MessageHandler OnAdapterChanged, OnDeviceChanged, OnModeChanged;  // the lists
  void UpdateSensitivityText();

  std::vector<std::unique_ptr<AdapterInfo>> adapters_;
  AdapterInfo* adapter_ = nullptr;
  DeviceInfo* device_ = nullptr;
  HICON icon_ = nullptr;
};
