// The filter graph on files it must refuse or play whole: streams larger
// than any movie can be are left out before anything is made for them.
#include <gtest/gtest.h>

#include <dshow.h>
#include <objbase.h>
#include <streams.h>

#include <fstream>
#include <string>
#include <vector>

#include "byte_builder.h"
#include "temp_folder.h"

namespace {

using kxtest::Put16;
using kxtest::Put32;
using kxtest::PutText;

// A renderer of RGB24 that records the sizes it was connected with.
class SizeRecorder final : public CBaseVideoRenderer {
 public:
  explicit SizeRecorder(HRESULT* hr) : CBaseVideoRenderer(GUID{}, "recorder", nullptr, hr) {}
  HRESULT CheckMediaType(const CMediaType* mt) override {
    return *mt->FormatType() == FORMAT_VideoInfo && *mt->Subtype() == MEDIASUBTYPE_RGB24 ? S_OK : E_FAIL;
  }
  HRESULT SetMediaType(const CMediaType* mt) override {
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(mt->Format());
    widths.push_back(info->bmiHeader.biWidth);
    return S_OK;
  }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
  std::vector<long> widths;
};

// An AVI of `streams` Motion-JPEG video streams of the given size, with
// headers only: no frame follows.
std::vector<uint8_t> HeaderOnlyAvi(int streams, uint32_t width, uint32_t height) {
  std::vector<uint8_t> strl;
  PutText(strl, "LIST");
  Put32(strl, 4 + 8 + 56 + 8 + 40);
  PutText(strl, "strlstrh");
  Put32(strl, 56);
  PutText(strl, "vidsMJPG");
  for (uint32_t v : {0u, 0u, 0u, 1u, 25u, 0u, 1u, 0u, 0xFFFFFFFFu, 0u}) Put32(strl, v);
  for (uint32_t v : {0u, 0u, width, height}) Put16(strl, v);
  PutText(strl, "strf");
  Put32(strl, 40);
  Put32(strl, 40);
  Put32(strl, width);
  Put32(strl, height);
  Put16(strl, 1);
  Put16(strl, 24);
  PutText(strl, "MJPG");
  for (int i = 0; i < 5; ++i) Put32(strl, 0);

  std::vector<uint8_t> hdrl;
  PutText(hdrl, "LIST");
  Put32(hdrl, uint32_t(4 + 8 + 56 + strl.size() * size_t(streams)));
  PutText(hdrl, "hdrlavih");
  Put32(hdrl, 56);
  for (uint32_t v : {40000u, 0u, 0u, 0u, 1u, 0u, uint32_t(streams), 0u, width, height, 0u, 0u, 0u, 0u}) Put32(hdrl, v);
  for (int i = 0; i < streams; ++i) hdrl.insert(hdrl.end(), strl.begin(), strl.end());

  std::vector<uint8_t> avi;
  PutText(avi, "RIFF");
  Put32(avi, uint32_t(4 + hdrl.size() + 12));
  PutText(avi, "AVI ");
  avi.insert(avi.end(), hdrl.begin(), hdrl.end());
  PutText(avi, "LIST");
  Put32(avi, 4);
  PutText(avi, "movi");
  return avi;
}

class GraphTest : public kxtest::TempFolderTest {
 protected:
  GraphTest() : TempFolderTest("kx_graph_") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph_)),
              S_OK);
    HRESULT hr = E_FAIL;
    renderer_ = new SizeRecorder(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(graph_->AddFilter(renderer_, L"VIDEO"), S_OK);
  }
  void TearDown() override {
    if (renderer_) renderer_->Release();
    if (graph_) graph_->Release();
    CoUninitialize();
    TempFolderTest::TearDown();
  }

  // Adds the bytes as a file source and renders its output.
  HRESULT RenderFile(const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / "movie.avi").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::wstring wide(path.begin(), path.end());
    IBaseFilter* source = nullptr;
    IPin* out = nullptr;
    HRESULT hr = graph_->AddSourceFilter(wide.c_str(), L"SOURCE", &source);
    if (SUCCEEDED(hr)) hr = source->FindPin(L"Output", &out);
    if (SUCCEEDED(hr)) hr = graph_->Render(out);
    if (out) out->Release();
    if (source) source->Release();
    return hr;
  }

  IGraphBuilder* graph_ = nullptr;
  SizeRecorder* renderer_ = nullptr;
};

TEST_F(GraphTest, VideoLargerThanAnyTextureIsLeftOut) {
  EXPECT_EQ(RenderFile(HeaderOnlyAvi(2, 16000, 16000)), VFW_E_CANNOT_RENDER);
  EXPECT_TRUE(renderer_->widths.empty());
}

TEST_F(GraphTest, VideoOfATexturesSizeIsConnected) {
  EXPECT_TRUE(SUCCEEDED(RenderFile(HeaderOnlyAvi(1, 320, 240))));
  EXPECT_EQ(renderer_->widths, std::vector<long>{320});
}

}  // namespace
