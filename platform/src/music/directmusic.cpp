// The DirectMusic object: made and released; the performance plays.
#include "kxp/com.h"
#include "kxp/modules.h"
#include "music_internal.h"

namespace kxp::music {
namespace {

class DirectMusic final : public com::UnknownOf<IDirectMusic, IID_IDirectMusic> {
 private:
  ~DirectMusic() override = default;
};

}  // namespace

HRESULT CreateDirectMusic(REFIID iid, void** out) { return com::HandOut(new DirectMusic, iid, out); }

namespace {
const bool kRegistered = RegisterModule("dmusic.dll", {}) &&
                         RegisterComClass(CLSID_DirectMusic, "dmusic.dll", &CreateDirectMusic);
}  // namespace

}  // namespace kxp::music
