// Music segments played one at a time through a DirectMusic performance that
// shares the engine's DirectSound object.
#include "DM_Music.h"

#include <dmusici.h>
#include <objbase.h>

#include "KX_ComInternal.h"
#include "KX_Globals.h"
#include "SND_SoundInternal.h"
#include "windows.h"

DM_GlobalsRecord DM_Globals;

namespace {

constexpr DWORD kAllTrackGroups = 0xFFFFFFFF;

}  // namespace

DM_GlobalsRecord* KX_GetDMGlobals(void) { return &DM_Globals; }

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
  char folder[MAX_PATH];
  WCHAR wideFolder[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return 0;
  if (MultiByteToWideChar(CP_ACP, 0, folder, -1, wideFolder, MAX_PATH) <= 0) return 0;
  if (FAILED(g.Loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wideFolder, FALSE))) return 0;

  DMUS_OBJECTDESC desc = {};
  desc.dwSize = sizeof(desc);
  desc.guidClass = CLSID_DirectMusicSegment;
  if (MultiByteToWideChar(CP_ACP, 0, fileName, -1, desc.wszFileName, DMUS_MAX_FILENAME) <= 0) return 0;
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
  if (FAILED(g.Loader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&g.Segment)))) return 0;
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
  return g.Performance->IsPlaying(g.Segment, nullptr) == S_FALSE ? 0 : 1;
}

void DM_FreeSegment(void) {
  DM_GlobalsRecord& g = DM_Globals;
  if (!g.Segment) return;
  if (g.Performance) g.Segment->SetParam(GUID_Unload, kAllTrackGroups, 0, 0, g.Performance);
  KX_ReleaseAndClear(g.Segment);
}

void DM_Shutdown(void) {
  DM_GlobalsRecord& g = DM_Globals;
  DM_FreeSegment();
  KX_ReleaseAndClear(g.Loader);
  if (g.Performance) g.Performance->CloseDown();
  KX_ReleaseAndClear(g.Performance);
}
