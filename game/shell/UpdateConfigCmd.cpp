// Storing the options.
#include "UpdateConfigCmd.h"

#include "GameConfig.h"
#include "GfxTrackBar.h"

// Copies the bar's value into the record before writing, so the file gets the new volume.
void UpdateConfigCmd::Execute() {
  if (!options_ || !config_) return;
  if (auto* volume = dynamic_cast<GfxTrackBar*>(options_->FindChild("musicVol"))) config_->MusicVolume = volume->GetValue();
  config_->Write();
}
