// The language switch.
#include "InitLangCommand.h"

#include "GameConfig.h"
#include "GameGlobals.h"
#include "KX_Init.h"
#include "MenuWinMgr.h"
#include "Window.h"

namespace {

// Least stand-in for the audio manager: it will take the language's name and
// reload its sounds from the audio folder. Nothing is loaded until it exists.
void ReloadSoundsForLanguage(const std::string& /*language*/, const std::string& /*audioFolder*/) {}

}  // namespace

void InitLangCommand::Execute() {
  if (!manager_ || !config_) return;
  KX_GoStartPath();
  config_->UILanguage = language_;
  manager_->SetLanguageIndex(language_);
  const int index = language_ >= 0 && language_ < LanguageCount ? language_ : 0;
  ReloadSoundsForLanguage(LanguageNames[index], AudioFolder);
  config_->Write();
  if (hide_ && show_) {
    hide_->SetVisible(false);
    show_->SetVisible(true);
  }
}
