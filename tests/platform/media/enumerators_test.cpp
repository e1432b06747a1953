// The filter graph's enumerators are COM objects of their own: they answer
// IUnknown and their own interface, with one identity and a count that keeps
// them alive, and refuse every other interface.
#include <gtest/gtest.h>

#include <dshow.h>
#include <objbase.h>
#include <streams.h>

namespace {

class Renderer final : public CBaseVideoRenderer {
 public:
  explicit Renderer(HRESULT* hr) : CBaseVideoRenderer(GUID{}, "renderer", nullptr, hr) {}
  HRESULT CheckMediaType(const CMediaType*) override { return E_FAIL; }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

class EnumeratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph_)),
              S_OK);
    HRESULT hr = E_FAIL;
    renderer_ = new Renderer(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(graph_->AddFilter(renderer_, L"VIDEO"), S_OK);
  }
  void TearDown() override {
    if (renderer_) renderer_->Release();
    if (graph_) graph_->Release();
    CoUninitialize();
  }

  // Checks the COM identity rules on an enumerator whose interface is own, then
  // releases the caller's reference.
  static void CheckInterfaces(IUnknown* e, REFIID own) {
    IUnknown* unknown = nullptr;
    IUnknown* same = nullptr;
    ASSERT_EQ(e->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    ASSERT_EQ(e->QueryInterface(own, reinterpret_cast<void**>(&same)), S_OK);
    EXPECT_EQ(unknown, e);
    EXPECT_EQ(same, e);
    for (const IID* other : {&IID_IPin, &IID_IBaseFilter, &IID_IGraphBuilder}) {
      void* out = e;
      EXPECT_EQ(e->QueryInterface(*other, &out), E_NOINTERFACE);
      EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(e->QueryInterface(own, nullptr), E_POINTER);
    // Three references now: the maker's and the two answers.
    EXPECT_EQ(unknown->Release(), 2u);
    EXPECT_EQ(same->Release(), 1u);
    EXPECT_EQ(e->Release(), 0u);
  }

  IGraphBuilder* graph_ = nullptr;
  Renderer* renderer_ = nullptr;
};

TEST_F(EnumeratorTest, FilterEnumeratorAndItsCloneAnswerIUnknownAndTheirOwnInterface) {
  IEnumFilters* filters = nullptr;
  ASSERT_EQ(graph_->EnumFilters(&filters), S_OK);
  IEnumFilters* clone = nullptr;
  ASSERT_EQ(filters->Clone(&clone), S_OK);
  CheckInterfaces(filters, IID_IEnumFilters);
  // The clone still hands out the graph's filter after the original is gone.
  IBaseFilter* got = nullptr;
  ASSERT_EQ(clone->Next(1, &got, nullptr), S_OK);
  EXPECT_EQ(got, static_cast<IBaseFilter*>(renderer_));
  got->Release();
  CheckInterfaces(clone, IID_IEnumFilters);
}

TEST_F(EnumeratorTest, PinEnumeratorAndItsCloneAnswerIUnknownAndTheirOwnInterface) {
  IEnumPins* pins = nullptr;
  ASSERT_EQ(renderer_->EnumPins(&pins), S_OK);
  IEnumPins* clone = nullptr;
  ASSERT_EQ(pins->Clone(&clone), S_OK);
  CheckInterfaces(pins, IID_IEnumPins);
  IPin* pin = nullptr;
  ASSERT_EQ(clone->Next(1, &pin, nullptr), S_OK);
  PIN_DIRECTION dir = PINDIR_OUTPUT;
  EXPECT_EQ(pin->QueryDirection(&dir), S_OK);
  EXPECT_EQ(dir, PINDIR_INPUT);
  pin->Release();
  CheckInterfaces(clone, IID_IEnumPins);
}

}  // namespace
