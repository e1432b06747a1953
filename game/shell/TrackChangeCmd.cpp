// Stepping a track bar.
#include "TrackChangeCmd.h"

#include "GfxTrackBar.h"

void TrackChangeCmd::Execute() {
  if (track_) track_->SetValue(track_->GetValue() + step_);
}
