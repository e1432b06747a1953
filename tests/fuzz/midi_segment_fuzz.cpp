// MIDI segment files through DirectMusic's loader and performance, played
// briefly on the loopback device. The loader refuses a file whose chunks
// leave it, which almost every added or dropped byte makes: unless its last
// byte is odd, an input has its chunk lengths set to what it holds first, so
// most inputs reach the synthesizer's MIDI reader.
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

// Each chunk's length (big-endian after its four-letter name) cut to what
// the file still holds; the header's set to its six bytes.
kxfuzz::Bytes FitChunks(const uint8_t* data, size_t size) {
  kxfuzz::Bytes b(data, data + size);
  for (size_t at = 0; at + 8 <= b.size();) {
    const size_t left = b.size() - at - 8;
    size_t length = size_t(b[at + 4]) << 24 | size_t(b[at + 5]) << 16 | size_t(b[at + 6]) << 8 | b[at + 7];
    if (at == 0) length = 6;
    if (length > left) length = left;
    for (int i = 0; i < 4; ++i) b[at + 4 + size_t(i)] = uint8_t(length >> (24 - 8 * i));
    at += 8 + length;
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool fit = size > 0 && (data[size - 1] & 1) == 0;
  const kxfuzz::Bytes fitted = fit ? FitChunks(data, size) : kxfuzz::Bytes(data, data + size);
  std::string name = kxfuzz::InputFile(fitted.data(), fitted.size(), "in.mid");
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
