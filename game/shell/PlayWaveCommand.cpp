// The click sound of the buttons.
#include "PlayWaveCommand.h"

#include <windows.h>
#include <mmsystem.h>

void PlayWaveCommand::Execute() {
  if (!file_.empty()) sndPlaySoundA(file_.c_str(), SND_ASYNC | SND_NOWAIT);
}
