// Media files through the filter graph: source, splitter, decoders and the
// sound renderer, played briefly on the loopback device.
#include <dshow.h>
#include <objbase.h>
#include <windows.h>

#include "fuzz_input.h"
#include "kxp/sound_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name = kxfuzz::InputFile(data, size, "in.media");
  static bool started = CoInitialize(nullptr) == S_OK;
  (void)started;
  IGraphBuilder* graph = nullptr;
  if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                       reinterpret_cast<void**>(&graph)) != S_OK)
    return 0;
  std::wstring wide(name.begin(), name.end());
  IBaseFilter* source = nullptr;
  IPin* out = nullptr;
  if (graph->AddSourceFilter(wide.c_str(), L"SOURCE", &source) == S_OK && source->FindPin(L"Output", &out) == S_OK &&
      SUCCEEDED(graph->Render(out))) {
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    control->Run();
    kxp::soundtest::Render(2048);
    control->Stop();
    control->Release();
  }
  if (out) out->Release();
  if (source) source->Release();
  graph->Release();
  return 0;
}
