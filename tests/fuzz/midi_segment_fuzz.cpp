// MIDI segment files through DirectMusic's loader and performance, played
// briefly on the loopback device.
#include <dmusici.h>
#include <objbase.h>
#include <windows.h>

#include "fuzz_input.h"
#include "kxp/sound_test.h"

namespace {

IDirectMusicPerformance8* Performance() {
  static IDirectMusicPerformance8* p = [] {
    CoInitialize(nullptr);
    IDirectMusicPerformance8* made = nullptr;
    CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicPerformance8,
                     reinterpret_cast<void**>(&made));
    if (made && (FAILED(made->Init(nullptr, nullptr, nullptr)) || FAILED(made->AddPort(nullptr)))) made = nullptr;
    return made;
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name = kxfuzz::InputFile(data, size, "in.mid");
  IDirectMusicPerformance8* performance = Performance();
  IDirectMusicLoader8* loader = nullptr;
  if (!performance || FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IDirectMusicLoader8, reinterpret_cast<void**>(&loader))))
    return 0;
  DMUS_OBJECTDESC desc = {};
  desc.dwSize = sizeof(desc);
  desc.dwValidData = DMUS_OBJ_FILENAME;
  MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, desc.wszFileName, DMUS_MAX_FILENAME);
  IDirectMusicSegment8* segment = nullptr;
  if (SUCCEEDED(loader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&segment)))) {
    segment->SetParam(GUID_Download, 0xFFFFFFFF, 0, 0, performance);
    if (SUCCEEDED(performance->PlaySegment(segment, 0, 0, nullptr))) {
      kxp::soundtest::Render(4096);
      performance->IsPlaying(segment, nullptr);
      performance->Stop(segment, nullptr, 0, 0);
    }
    segment->Release();
  }
  loader->Release();
  return 0;
}
