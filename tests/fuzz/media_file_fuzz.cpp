// Media files through the filter graph: source, splitter, decoders, colour
// converter, a video renderer that reads every frame and the sound renderer,
// played briefly (sound on the loopback device, video on the test clock).
#include <dshow.h>
#include <objbase.h>
#include <streams.h>
#include <windows.h>

#include "fuzz_input.h"
#include "kxp/clock_test.h"
#include "kxp/media_test.h"
#include "kxp/sound_test.h"

// Writes each input to a file, builds a new filter graph over it and plays it for a moment. The
// graph picks the filters between the source's output pin and the renderer, which reads the bytes
// of the samples it gets. COM and the test clock are set up once and stay for later inputs.
KXFUZZ_MAX_LEN(64 * 1024)

namespace {

class ReadingRenderer final : public CBaseVideoRenderer {
 public:
  explicit ReadingRenderer(HRESULT* hr) : CBaseVideoRenderer(GUID{}, "reader", nullptr, hr) {}
  // Taking only RGB24 makes the graph put a converter before this renderer when a decoder offers
  // another format.
  HRESULT CheckMediaType(const CMediaType* mt) override {
    return *mt->FormatType() == FORMAT_VideoInfo && *mt->Subtype() == MEDIASUBTYPE_RGB24 ? S_OK : E_FAIL;
  }
  HRESULT DoRenderSample(IMediaSample* sample) override {
    BYTE* bytes = nullptr;
    // Reads the sample's actual data length, which may be shorter than its buffer.
    if (SUCCEEDED(sample->GetPointer(&bytes))) seen_ += kxfuzz::Touch(bytes, size_t(sample->GetActualDataLength()));
    return S_OK;
  }
  uint32_t seen_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name = kxfuzz::InputFile(data, size, "in.media");
  static bool started = (kxp::UseTestClock(), CoInitialize(nullptr) == S_OK);
  (void)started;
  IGraphBuilder* graph = nullptr;
  if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                       reinterpret_cast<void**>(&graph)) != S_OK)
    return 0;
  std::wstring wide(name.begin(), name.end());
  HRESULT hr = S_OK;
  auto* video = new ReadingRenderer(&hr);
  // Added before Render, which tries filters already in the graph before it creates others.
  graph->AddFilter(video, L"VIDEO");
  video->Release();
  IBaseFilter* source = nullptr;
  IPin* out = nullptr;
  // A refused file stops this chain early, leaving the later pointers null for the checks below.
  if (graph->AddSourceFilter(wide.c_str(), L"SOURCE", &source) == S_OK && source->FindPin(L"Output", &out) == S_OK &&
      SUCCEEDED(graph->Render(out))) {
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    control->Run();
    kxp::soundtest::Render(2048);
    kxp::AdvanceTestClock(100);
    kxp::mediatest::SettleStreaming(1000);
    control->Stop();
    control->Release();
  }
  if (out) out->Release();
  if (source) source->Release();
  graph->Release();
  return 0;
}
