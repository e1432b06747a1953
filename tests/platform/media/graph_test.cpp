// The filter graph on files it must refuse or play whole: streams larger
// than any movie can be are left out before anything is made for them.
#include <gtest/gtest.h>

#include <dshow.h>
#include <objbase.h>
#include <streams.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "byte_builder.h"
#include "datawriters/WavFile.h"
#include "kxp/clock_test.h"
#include "kxp/media_test.h"
#include "kxp/sound_test.h"
#include "temp_folder.h"

namespace {

using kxtest::Put16;
using kxtest::Put32;
using kxtest::PutText;

// A renderer of RGB24 that records the sizes it was connected with and the
// times of the frames it was given.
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
  HRESULT DoRenderSample(IMediaSample* sample) override {
    REFERENCE_TIME start = 0, end = 0;
    sample->GetTime(&start, &end);
    times.push_back(start);
    return S_OK;
  }
  std::vector<long> widths;
  std::vector<REFERENCE_TIME> times;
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

// The bytes of a file, as RenderFile takes them.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether a library whose file name starts with `stem` is mapped into this
// process.
bool IsLoaded(const std::string& stem) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/" + stem) != std::string::npos) return true;
  return false;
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

// A sound renderer, as a filter to add by hand.
IBaseFilter* NewFilter() {
  IBaseFilter* f = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&f)),
            S_OK);
  return f;
}

std::wstring NameOf(IBaseFilter* f) {
  FILTER_INFO info{};
  EXPECT_EQ(f->QueryFilterInfo(&info), S_OK);
  return info.achName;
}

// A filter whose name is taken goes by that name followed by the lowest number
// from 1 up that no filter of the graph goes by (VFW_S_DUPLICATE_NAME); a
// filter that leaves frees its name. No name asked for is "Filter".
TEST_F(GraphTest, AFilterWhoseNameIsTakenGetsTheLowestFreeNumber) {
  struct Step {
    const wchar_t* add;  // the name asked for
    int remove;          // or the step whose filter leaves (-1: none)
    const wchar_t* given;
  } steps[] = {
      {L"A", -1, L"A"},         {L"A", -1, L"A 1"},       {L"A", -1, L"A 2"},       {L"A 1", -1, L"A 1 1"},
      {nullptr, 1, nullptr},    {L"A", -1, L"A 1"},       {L"A 5", -1, L"A 5"},     {L"A", -1, L"A 3"},
      {L"A", -1, L"A 4"},       {L"A", -1, L"A 6"},       {nullptr, 0, nullptr},    {L"A", -1, L"A"},
      {nullptr, 2, nullptr},    {nullptr, 7, nullptr},    {L"A", -1, L"A 2"},       {L"A", -1, L"A 3"},
      {L"A", -1, L"A 7"},       {nullptr, -1, L"Filter"}, {L"", -1, L"Filter 1"},   {L"VIDEO", -1, L"VIDEO 1"},
      {L"A 1 1", -1, L"A 1 1 1"},
  };
  std::vector<IBaseFilter*> filters(std::size(steps), nullptr);
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(i);
    if (!s.given) {
      ASSERT_EQ(graph_->RemoveFilter(filters[size_t(s.remove)]), S_OK);
      continue;
    }
    filters[i] = NewFilter();
    const std::wstring asked = s.add && *s.add ? s.add : L"Filter";
    ASSERT_EQ(graph_->AddFilter(filters[i], s.add), asked == s.given ? S_OK : VFW_S_DUPLICATE_NAME);
    EXPECT_EQ(NameOf(filters[i]), s.given);
  }
  // Each filter still in the graph is found by the name it was given.
  for (size_t i = 0; i < std::size(steps); ++i) {
    const bool left =
        std::any_of(std::begin(steps), std::end(steps), [&](const Step& s) { return !s.given && s.remove == int(i); });
    if (!filters[i] || left) continue;
    IBaseFilter* found = nullptr;
    EXPECT_EQ(graph_->FindFilterByName(steps[i].given, &found), S_OK) << i;
    EXPECT_EQ(found, filters[i]) << i;
    if (found) found->Release();
  }
  for (IBaseFilter* f : filters)
    if (f) f->Release();
}

// Many filters of one name: each freed number is given again, lowest first,
// before the numbers past the highest.
TEST_F(GraphTest, FreedNumbersAreGivenAgainLowestFirst) {
  constexpr int kCount = 200;
  std::vector<IBaseFilter*> filters;
  for (int i = 0; i < kCount; ++i) {
    filters.push_back(NewFilter());
    graph_->AddFilter(filters.back(), L"S");
    ASSERT_EQ(NameOf(filters.back()), i == 0 ? std::wstring(L"S") : L"S " + std::to_wstring(i));
  }
  for (int i = kCount - 1; i > 0; i -= 2) ASSERT_EQ(graph_->RemoveFilter(filters[size_t(i)]), S_OK);
  std::vector<int> expected;
  for (int n = 1; n < kCount; n += 2) expected.push_back(n);
  expected.push_back(kCount);
  for (int n : expected) {
    filters.push_back(NewFilter());
    EXPECT_EQ(graph_->AddFilter(filters.back(), L"S"), VFW_S_DUPLICATE_NAME);
    EXPECT_EQ(NameOf(filters.back()), L"S " + std::to_wstring(n));
  }
  for (IBaseFilter* f : filters) f->Release();
}

// MPEG-4 video with packed B-frames (as DivX and Xvid write AVI files) gives
// its last frame no time: it follows the frame before it, never time 0.
TEST_F(GraphTest, AFrameWithoutATimeFollowsTheOneBefore) {
  if (std::system("ffmpeg -v error -y -f lavfi -i testsrc=s=64x48:r=25:d=1 -c:v libxvid -bf 2 -g 12 packed.avi") != 0)
    GTEST_SKIP() << "ffmpeg with the libxvid encoder is not installed";
  const std::vector<uint8_t> bytes = FileBytes("packed.avi");
  kxp::UseTestClock();
  ASSERT_TRUE(SUCCEEDED(RenderFile(bytes)));
  IMediaControl* control = nullptr;
  ASSERT_EQ(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
  control->Run();
  for (int ms = 0; ms < 1200; ms += 20) {
    kxp::AdvanceTestClock(20);
    ASSERT_TRUE(kxp::mediatest::SettleStreaming(5000));
  }
  control->Stop();
  control->Release();
  kxp::UseSystemClock();
  ASSERT_GT(renderer_->times.size(), 10u);
  for (size_t i = 1; i < renderer_->times.size(); ++i)
    EXPECT_GT(renderer_->times[i], renderer_->times[i - 1]) << "frame " << i;
}

// Most programs that link the media layer never play a movie: FFmpeg (and
// its hundred libraries) is opened by the first file rendered, not at start.
// Seen from a process of its own, where nothing has rendered yet.
TEST_F(GraphTest, FFmpegIsOpenedByTheFirstFileRenderedNotAtStart) {
  EXPECT_EXIT(
      {
        if (IsLoaded("libavformat") || IsLoaded("libavcodec") || IsLoaded("libfluidsynth")) std::_Exit(1);
        if (FAILED(RenderFile(HeaderOnlyAvi(1, 320, 240)))) std::_Exit(2);
        std::_Exit(IsLoaded("libavformat") && IsLoaded("libavcodec") ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(GraphTest, VideoLargerThanAnyTextureIsLeftOut) {
  EXPECT_EQ(RenderFile(HeaderOnlyAvi(2, 16000, 16000)), VFW_E_CANNOT_RENDER);
  EXPECT_TRUE(renderer_->widths.empty());
}

TEST_F(GraphTest, VideoOfATexturesSizeIsConnected) {
  EXPECT_TRUE(SUCCEEDED(RenderFile(HeaderOnlyAvi(1, 320, 240))));
  EXPECT_EQ(renderer_->widths, std::vector<long>{320});
}

// A sound that has nothing to play ends at once, from the streaming thread,
// while the listener goes on rendering: the end is reported and neither side
// waits for the other (the streaming thread's end handling reads the audio
// core, whose render pulls from the same renderer).
TEST_F(GraphTest, ASoundWithoutSamplesEndsWhileTheListenerRenders) {
  ASSERT_TRUE(kxdata::WriteWav(dir_ / "empty.wav", {}, 22050));
  kxp::UseTestClock();
  ASSERT_TRUE(SUCCEEDED(RenderFile(FileBytes(dir_ / "empty.wav"))));
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  ASSERT_EQ(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
  ASSERT_EQ(graph_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
  control->Run();
  bool complete = false;
  for (int round = 0; round < 50 && !complete; ++round) {
    kxp::soundtest::Render(512);
    ASSERT_TRUE(kxp::mediatest::SettleStreaming(5000));
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) complete = complete || code == EC_COMPLETE;
  }
  EXPECT_TRUE(complete);
  const std::vector<float> after = kxp::soundtest::Render(512);
  for (float sample : after) ASSERT_EQ(sample, 0.0f);
  control->Stop();
  events->Release();
  control->Release();
  kxp::UseSystemClock();
}

// A sound is played at the rate its file gives up to the highest rate sound
// files use; a header claiming more (its buffers grow with the rate) leaves
// the stream out, as a picture larger than any texture is.
TEST_F(GraphTest, ASoundRateBeyondAnyFileUsesIsLeftOut) {
  const struct {
    int rate;
    bool played;
  } cases[] = {{8000, true}, {384000, true}, {384001, false}, {1107313707, false}};
  for (const auto& c : cases) {
    const std::filesystem::path path = dir_ / ("rate" + std::to_string(c.rate) + ".wav");
    ASSERT_TRUE(kxdata::WriteWav(path, std::vector<int16_t>(64, 1000), c.rate));
    const HRESULT hr = RenderFile(FileBytes(path));
    if (c.played)
      EXPECT_TRUE(SUCCEEDED(hr)) << c.rate << ": " << std::hex << hr;
    else
      EXPECT_EQ(hr, VFW_E_CANNOT_RENDER) << c.rate;
  }
}

}  // namespace
