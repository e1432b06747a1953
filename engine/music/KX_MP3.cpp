// Music files played through one media graph that lives from start-up to
// shut-down: a new file swaps the graph's source and keeps its decoders and
// sound renderer.
#include "KX_MP3.h"

#include <cstring>
#include <vector>

#include "KX_ComInternal.h"
#include "dshow.h"
#include "objbase.h"
#include "SND_SoundInternal.h"
#include "windows.h"

KXMP3_GlobalsRecord KXMP3_Globals;

namespace {

constexpr int kMaxLevel = 63;
constexpr long kSilent = -10000;
constexpr size_t kMaxWideName = 260;

// Takes every filter out of the graph, drops the current source and puts
// the others back unnamed, unconnected, for the next file's render.
HRESULT SwapOutCurrentSource(KXMP3_GlobalsRecord& g) {
  IEnumFilters* list = nullptr;
  HRESULT hr = g.Graph->EnumFilters(&list);
  if (FAILED(hr)) return hr;
  ULONG count = 0;
  while (list->Skip(1) == S_OK) ++count;
  list->Reset();
  std::vector<IBaseFilter*> filters(count, nullptr);
  ULONG fetched = 0;
  if (count) list->Next(count, filters.data(), &fetched);
  list->Release();
  filters.resize(fetched);
  for (IBaseFilter* f : filters) g.Graph->RemoveFilter(f);
  IBaseFilter* previous = g.CurrentSource;
  for (IBaseFilter* f : filters) {
    if (f != previous) g.Graph->AddFilter(f, nullptr);
  }
  KX_ReleaseAndClear(g.CurrentSource);
  for (IBaseFilter* f : filters) f->Release();
  return S_OK;
}

}  // namespace

KXMP3_GlobalsRecord* KX_GetMP3Globals(void) { return &KXMP3_Globals; }

long KX_InitializeMP3(void) {
  KXMP3_GlobalsRecord& g = KXMP3_Globals;
  std::memset(&g, 0, sizeof(g));
  g.Volume = kMaxLevel;
  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) return hr;
  hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                        reinterpret_cast<void**>(&g.Graph));
  if (FAILED(hr)) return hr;
  g.Graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&g.MediaControl));
  g.Graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&g.MediaSeeking));
  return S_OK;
}

int KX_PlayMP3(const char* fileName, int loop) {
  KXMP3_GlobalsRecord& g = KXMP3_Globals;
  g.Loop = loop;
  g.Playing = 0;
  std::strncpy(g.FileName, fileName ? fileName : "", sizeof(g.FileName) - 1);
  g.FileName[sizeof(g.FileName) - 1] = 0;
  if (!fileName || GetFileAttributesA(fileName) == INVALID_FILE_ATTRIBUTES) return 2;
  // Without a graph, or without its control and seeking, nothing can play.
  if (!g.Graph || !g.MediaControl || !g.MediaSeeking) return 0;

  WCHAR wide[kMaxWideName];
  IPin* output = nullptr;
  bool swapped = false;
  if (MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide, int(kMaxWideName)) > 0 &&
      SUCCEEDED(g.Graph->AddSourceFilter(wide, wide, &g.NewSource)) &&
      SUCCEEDED(g.NewSource->FindPin(L"Output", &output)) && SUCCEEDED(g.MediaControl->Stop()) &&
      SUCCEEDED(SwapOutCurrentSource(g))) {
    HRESULT rendered = g.Graph->Render(output);
    g.CurrentSource = g.NewSource;
    g.NewSource = nullptr;
    swapped = true;
    if (SUCCEEDED(rendered)) {
      LONGLONG start = 0;
      if (SUCCEEDED(g.MediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                 AM_SEEKING_NoPositioning)))
        g.MediaControl->Run();
    }
  }
  // A failed swap takes the new source out of the graph as well as releasing
  // it: left there, it would sit unconnected among the filters and be one more
  // source in the graph at every later swap.
  if (!swapped && g.NewSource) {
    g.Graph->RemoveFilter(g.NewSource);
    KX_ReleaseAndClear(g.NewSource);
  }
  KX_ReleaseAndClear(output);
  g.Playing = 1;
  if (!g.Audio) g.Graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&g.Audio));
  return 0;
}

void KX_StopMP3(void) {
  KXMP3_GlobalsRecord& g = KXMP3_Globals;
  g.Playing = 0;
  if (g.MediaControl) g.MediaControl->Stop();
}

void KX_SetMP3Volume(int level) {
  KXMP3_GlobalsRecord& g = KXMP3_Globals;
  g.Volume = level;
  if (g.Audio) g.Audio->put_Volume(level < 0 ? kSilent : SND_VolumeOfLevel(std::min(level, kMaxLevel)));
}

void KX_UpdateMP3(void) {
  KXMP3_GlobalsRecord& g = KXMP3_Globals;
  if (!g.Loop || !g.MediaSeeking) return;
  LONGLONG current = 0, stop = 0;
  if (FAILED(g.MediaSeeking->GetCurrentPosition(&current)) || FAILED(g.MediaSeeking->GetStopPosition(&stop))) return;
  if (current != stop) return;
  LONGLONG start = 0;
  g.MediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

void KX_ShutdownMP3(void) {
  KXMP3_GlobalsRecord& g = KXMP3_Globals;
  if (g.MediaControl) g.MediaControl->Stop();
  KX_ReleaseAndClear(g.NewSource);
  KX_ReleaseAndClear(g.CurrentSource);
  KX_ReleaseAndClear(g.Audio);
  KX_ReleaseAndClear(g.MediaSeeking);
  KX_ReleaseAndClear(g.MediaControl);
  KX_ReleaseAndClear(g.Graph);
  CoUninitialize();
}
