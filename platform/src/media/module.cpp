// The media component "quartz.dll": the filter graph and the sound renderer
// as COM classes (a test makes them unregistered with kxp::SetModuleMissing).
#include "kernel/kernel_internal.h"
#include "kxp/com.h"
#include "kxp/media_test.h"
#include "kxp/modules.h"
#include "media_internal.h"

namespace kxp::media {

HRESULT CreateFilterGraph(REFIID iid, void** out);
HRESULT CreateSoundRenderer(REFIID iid, void** out);

namespace {
const bool kRegistered = RegisterModule("quartz.dll", {}) &&
                         RegisterComClass(CLSID_FilterGraph, "quartz.dll", &CreateFilterGraph) &&
                         RegisterComClass(CLSID_DSoundRender, "quartz.dll", &CreateSoundRenderer);
// The frame step waits for the streaming threads after each advance of the
// test clock (kxp/frame_test.h).
const bool kSettleHandedOver = (kxp::frames::SetStreamingSettle(&kxp::mediatest::SettleStreaming), true);
}  // namespace

}  // namespace kxp::media
