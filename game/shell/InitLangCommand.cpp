// The language switch.
#include "InitLangCommand.h"

#include "AudioMgr.h"
#include "GameConfig.h"
#include "GameGlobals.h"
#include "KX_Init.h"
#include "MenuWinMgr.h"
#include "Window.h"

// Records the new language, passes it to the screens and the sounds, then writes the settings; the
// windows are swapped only when both are set.
void InitLangCommand::Execute() {
  if (!manager_ || !config_) return;
  KX_GoStartPath();
  config_->UILanguage = language_;
  manager_->SetLanguageIndex(language_);
  // A number outside the table picks entry 0 for the sounds.
  const int index = language_ >= 0 && language_ < LanguageCount ? language_ : 0;
  AudioManager.SetLanguage(LanguageNames[index]);
  AudioManager.LoadSounds(AudioFolder);
  config_->Write();
  if (hide_ && show_) {
    hide_->SetVisible(false);
    show_->SetVisible(true);
  }
}
