// The WAV list, the channel list and the 3D sound list: allocation,
// flushing and the search for a free entry.
#include "KX_Memory.h"
#include "SND_SoundInternal.h"

namespace {

template <typename T>
int32_t FirstFree(const T* list, int32_t count, int32_t T::*inUse) {
  if (!list) return -1;
  for (int32_t i = 0; i < count; ++i)
    if (!(list[i].*inUse)) return i;
  return -1;
}

template <typename T>
T* AllocateList(int32_t count) {
  return count > 0 ? static_cast<T*>(KX_malloc(uint32_t(count) * sizeof(T))) : nullptr;
}

}  // namespace

void SND_AllocateChannelList(int32_t) {
  KX_free(SND_ChannelList);
  SND_ChannelList = AllocateList<SND_Channel>(SND_MaxChannels);
}

void SND_AllocateWAVList(int32_t count) {
  SND_WAVList = AllocateList<SND_WAVEntry>(count);
  SND_MaxWAV = SND_WAVList ? count : 0;
}

void SND_FlushWAVList(void) {
  for (int32_t i = 0; SND_WAVList && i < SND_MaxWAV; ++i) {
    SND_WAVEntry& e = SND_WAVList[i];
    if (!e.Loaded) continue;
    if (e.Buffer) e.Buffer->Release();
    KX_free(e.Name);
    e = SND_WAVEntry{};
  }
}

void SND_FreeWAVList(void) {
  SND_FlushWAVList();
  KX_free(SND_WAVList);
  SND_WAVList = nullptr;
  SND_MaxWAV = 0;
}

void SND_Allocate3DSoundList(int32_t count) {
  SND_3DSoundList = AllocateList<SND_3DSound>(count);
  SND_Max3DSound = SND_3DSoundList ? count : 0;
  for (int32_t i = 0; i < SND_Max3DSound; ++i) SND_3DSoundList[i].Channel = -1;
}

void SND_Flush3DSoundList(void) {
  for (int32_t i = 0; SND_3DSoundList && i < SND_Max3DSound; ++i) {
    // Every record in use is stopped, not only the playing ones: a finished or
    // silenced record still holds its buffers, and a finished one its channel.
    if (SND_3DSoundList[i].InUse) SND_Stop3DSound(&SND_3DSoundList[i]);
  }
}

void SND_Free3DSoundList(void) {
  SND_Flush3DSoundList();
  KX_free(SND_3DSoundList);
  SND_3DSoundList = nullptr;
  SND_Max3DSound = 0;
}

int32_t SND_FindFreeWAV(void) { return FirstFree(SND_WAVList, SND_MaxWAV, &SND_WAVEntry::Loaded); }
int32_t SND_FindFreeChannel(void) { return FirstFree(SND_ChannelList, SND_MaxChannels, &SND_Channel::InUse); }
int32_t SND_FindFree3DSound(void) { return FirstFree(SND_3DSoundList, SND_Max3DSound, &SND_3DSound::InUse); }
