// Position notification: events signalled when the play cursor passes an
// offset, or when the buffer stops.
#include "sound_internal.h"

namespace kxp::sound {

HRESULT Buffer::SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) {
  if (count > 0 && !positions) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> g(audio::Lock());
  if (playing_) return DSERR_INVALIDCALL;
  for (DWORD i = 0; i < count; ++i)
    if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= Size()) return DSERR_INVALIDPARAM;
  notifications_.assign(positions, positions + count);
  return DS_OK;
}

bool Buffer::HasPositionNotifications() const {
  for (const DSBPOSITIONNOTIFY& n : notifications_)
    if (n.dwOffset != DSBPN_OFFSETSTOP) return true;
  return false;
}

void Buffer::NotifyPassed(DWORD from, DWORD to) {
  for (const DSBPOSITIONNOTIFY& n : notifications_) {
    if (n.dwOffset == DSBPN_OFFSETSTOP) continue;
    // Reaching the end of the buffer is reaching offset 0 of the next pass.
    DWORD at = n.dwOffset == 0 ? Size() : n.dwOffset;
    if (from < at && at <= to) SetEvent(n.hEventNotify);
  }
}

void Buffer::NotifyStopped() {
  for (const DSBPOSITIONNOTIFY& n : notifications_)
    if (n.dwOffset == DSBPN_OFFSETSTOP) SetEvent(n.hEventNotify);
}

}  // namespace kxp::sound
