// Moves a track bar by a step (the scroll bar's buttons).
#pragma once

#include "Command.h"

class GfxTrackBar;

class TrackChangeCmd : public Command {
 public:
  TrackChangeCmd(GfxTrackBar* track, int step) : track_(track), step_(step) {}
  void Execute() override;

 private:
  GfxTrackBar* track_;
  int step_;
};
