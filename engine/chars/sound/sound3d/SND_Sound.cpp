// The sound layer's exported settings and lists and its device state.
#include "SND_SoundInternal.h"

int32_t SND_MaxChannels = 32;
int32_t SND_MaxWAV = 0;
int32_t SND_Max3DSound = 0;
int32_t Use3DSound = 1;
SND_WAVEntry* SND_WAVList = nullptr;
SND_Channel* SND_ChannelList = nullptr;
SND_3DSound* SND_3DSoundList = nullptr;

int32_t* KX_GetUse3DSound(void) { return &Use3DSound; }

SND_SoundState& SND_Sound() {
  static SND_SoundState state;
  return state;
}
