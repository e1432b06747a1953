// The second tab of the configurator: the menu language and the sixteen key
// bindings of the settings record.
#pragma once

#include <kxp/dlgframe.h>

#include "GameConfig.h"

class GameSettingsPage : public kxp::Dialog {
 public:
  GameSettingsPage();

  // Fills the boxes from the record and remembers it.
  void SetValues(GameConfig* config);
  // Copies the language and every selected binding into the record.
  void GetValues(GameConfig* config);
  // The later box of the first pair of boxes with the same selection (two
  // empty boxes count as equal), or null.
  HWND FindDuplicateKey() const;
  // The default bindings into the remembered record and the boxes.
  void ResetKeys();

  // The control numbers of the binding boxes, in binding order (key00..key15).
  static const int kKeyBoxIds[GameConfig::KeyCount];

 protected:
  BOOL OnInitDialog() override;

 private:
  void SelectBindings();

  GameConfig* config_ = nullptr;
  HWND boxes_[GameConfig::KeyCount] = {};
  int keys_[GameConfig::KeyCount] = {};
};
