// The media component "quartz.dll": the filter graph and the sound renderer
// as COM classes (a test makes them unregistered with kxp::SetModuleMissing).
#include "kxp/com.h"
#include "kxp/modules.h"
#include "media_internal.h"

namespace kxp::media {

HRESULT CreateFilterGraph(REFIID iid, void** out);
HRESULT CreateSoundRenderer(REFIID iid, void** out);

namespace {
const bool kRegistered = RegisterModule("quartz.dll", {}) &&
                         RegisterComClass(CLSID_FilterGraph, "quartz.dll", &CreateFilterGraph) &&
                         RegisterComClass(CLSID_DSoundRender, "quartz.dll", &CreateSoundRenderer);
}  // namespace

}  // namespace kxp::media
