// Music segments played one at a time through a DirectMusic performance that
// shares the engine's DirectSound object.
#include "DM_Music.h"

#include <dmusici.h>
#include <objbase.h>

#include <vector>

#include "KX_ComInternal.h"
#include "KX_Globals.h"
#include "SND_SoundInternal.h"
#include "windows.h"

DM_GlobalsRecord DM_Globals;

namespace {

constexpr DWORD kAllTrackGroups = 0xFFFFFFFF;

}  // namespace

DM_GlobalsRecord* KX_GetDMGlobals(void) { return &DM_Globals; }

// Each step builds on the one before and the first failure returns 0, leaving earlier pointers set
// for DM_Shutdown to release. The calling thread must have COM initialised, and the sound engine's
// DirectSound object and the game window are read here, so both belong before this call.
int DM_Initialize(void) {
  DM_GlobalsRecord& g = DM_Globals;
  if (FAILED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&g.Performance))))
    return 0;
  if (FAILED(g.Performance->Init(nullptr, SND_Sound().DirectSound, KX_Globals.GameWindow))) return 0;
  if (FAILED(g.Performance->AddPort(nullptr))) return 0;
  if (FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader8,
                              reinterpret_cast<void**>(&g.Loader))))
    return 0;
  return 1;
}

int DM_LoadSegment(const char* fileName) {
  DM_GlobalsRecord& g = DM_Globals;
  if (!g.Performance || !g.Loader || !fileName) return 0;
  // The loader searches the current folder, read whole however long it is:
  // one cut to MAX_PATH would leave the music out.
  const DWORD size = GetCurrentDirectoryA(0, nullptr);
  if (size == 0) return 0;
  std::vector<char> folder(size);
  const DWORD length = GetCurrentDirectoryA(size, folder.data());
  // The first call counts the terminating null and a successful second call does not: "C:\Game"
  // gives size 8, then length 7. A length of size or more means the folder changed to a longer one
  // between the calls and the buffer was not filled.
  if (length == 0 || length >= size) return 0;
  // Length -1 converts up to and including the null, so wideSize has room for it and the wide
  // string ends properly.
  const int wideSize = MultiByteToWideChar(CP_ACP, 0, folder.data(), -1, nullptr, 0);
  if (wideSize <= 0) return 0;
  std::vector<WCHAR> wideFolder(static_cast<size_t>(wideSize));
  if (MultiByteToWideChar(CP_ACP, 0, folder.data(), -1, wideFolder.data(), wideSize) <= 0) return 0;
  if (FAILED(g.Loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wideFolder.data(), FALSE))) return 0;

  DMUS_OBJECTDESC desc = {};
  desc.dwSize = sizeof(desc);
  desc.guidClass = CLSID_DirectMusicSegment;
  // The descriptor holds the name in a fixed array, so a name too long for DMUS_MAX_FILENAME fails
  // here instead of being cut.
  if (MultiByteToWideChar(CP_ACP, 0, fileName, -1, desc.wszFileName, DMUS_MAX_FILENAME) <= 0) return 0;
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
  if (FAILED(g.Loader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&g.Segment)))) return 0;
  // When the download fails the result is 0 but Segment stays set, so DM_FreeSegment still has it
  // to release.
  return SUCCEEDED(g.Segment->SetParam(GUID_Download, kAllTrackGroups, 0, 0, g.Performance)) ? 1 : 0;
}

long DM_PlaySegment(void) {
  DM_GlobalsRecord& g = DM_Globals;
  if (!g.Performance || !g.Segment) return E_POINTER;
  return g.Performance->PlaySegment(g.Segment, 0, 0, nullptr);
}

long DM_StopSegment(void) {
  DM_GlobalsRecord& g = DM_Globals;
  if (!g.Performance || !g.Segment) return E_POINTER;
  return g.Performance->Stop(g.Segment, nullptr, 0, 0);
}

int DM_IsSegmentPlaying(void) {
  DM_GlobalsRecord& g = DM_Globals;
  if (!g.Performance || !g.Segment) return 0;
  // S_FALSE is itself a success code, so a SUCCEEDED test could not tell a stopped segment from a
  // playing one.
  return g.Performance->IsPlaying(g.Segment, nullptr) == S_FALSE ? 0 : 1;
}

void DM_FreeSegment(void) {
  DM_GlobalsRecord& g = DM_Globals;
  if (!g.Segment) return;
  // Unloading goes through the segment, so it must come before the release.
  if (g.Performance) g.Segment->SetParam(GUID_Unload, kAllTrackGroups, 0, 0, g.Performance);
  KX_ReleaseAndClear(g.Segment);
}

// The segment goes first, while the performance its instruments were downloaded to still exists;
// the performance is closed down before its last reference is dropped.
void DM_Shutdown(void) {
  DM_GlobalsRecord& g = DM_Globals;
  DM_FreeSegment();
  KX_ReleaseAndClear(g.Loader);
  if (g.Performance) g.Performance->CloseDown();
  KX_ReleaseAndClear(g.Performance);
}
