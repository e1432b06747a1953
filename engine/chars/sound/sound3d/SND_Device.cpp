// Opening and closing sound: the DirectSound object, the primary buffer and
// the 3D listener.
#include "KX_ComInternal.h"
#include "KX_Globals.h"
#include "KX_InitInternal.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "SND_SoundInternal.h"

namespace {

// Start-up goes from the DirectSound object to the primary buffer, then to the listener taken from
// that buffer, and last to the channel list. Failure of the first two returns 0 with the pointers
// cleared, while later failures are reported and start-up goes on if the handler returns. Closing
// releases in the reverse direction.
constexpr const char* kInitFailure = "SND_InitializeSound Failure";
constexpr WORD kPrimaryChannels = 2;
constexpr DWORD kPrimaryRate = 44100;
constexpr WORD kPrimaryBits = 16;

}  // namespace

int32_t SND_InitializeSound(void) {
  SND_SoundState& s = SND_Sound();
  HMODULE library = LoadLibraryA("dsound.dll");
  if (!library) KX_ExitMultimediaMissing();
  auto create = reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(library, "DirectSoundCreate"));
  if (!create || FAILED(create(nullptr, &s.DirectSound, nullptr))) {
    s.DirectSound = nullptr;
    return 0;
  }
  // Failure here is not an error: it only means the primary buffer keeps its default format, since
  // setting one needs a higher cooperative level than normal.
  bool exclusive = SUCCEEDED(s.DirectSound->SetCooperativeLevel(KX_Globals.GameWindow, DSSCL_EXCLUSIVE));

  // A primary buffer must be described with zero bytes and no format, which the omitted fields
  // provide. The 3D flag is what makes the listener interface available.
  DSBUFFERDESC desc{sizeof(desc), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D};
  if (FAILED(s.DirectSound->CreateSoundBuffer(&desc, &s.Primary, nullptr))) {
    // Without a primary buffer the object is of no use: every later call tests it.
    s.Primary = nullptr;
    KX_ReleaseAndClear(s.DirectSound);
    return 0;
  }
  if (exclusive) {
    // 2 channels of 16 bits make 4 bytes a frame, so 176400 bytes a second.
    WORD align = kPrimaryChannels * kPrimaryBits / 8;
    WAVEFORMATEX format{WAVE_FORMAT_PCM, kPrimaryChannels, kPrimaryRate, kPrimaryRate * align, align,
                        kPrimaryBits, 0};
    s.Primary->SetFormat(&format);
  }
  if (Use3DSound) {
    if (FAILED(s.Primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&s.Listener)))) {
      s.Listener = nullptr;
      KX_FatalError("Could not QI on Primary Buffer for 3D listener interface", kInitFailure);
    } else {
      DS3DLISTENER l{sizeof(l)};
      l.vOrientFront = {0.0f, 0.0f, 1.0f};
      l.vOrientTop = {0.0f, 1.0f, 0.0f};
      l.flDistanceFactor = l.flRolloffFactor = l.flDopplerFactor = 1.0f;
      if (FAILED(s.Listener->SetAllParameters(&l, DS3D_IMMEDIATE))) {
        KX_FatalError("Could not SetAllParameters for 3D Listener", kInitFailure);
        // A handler that returns gets a start-up without the listener.
        KX_ReleaseAndClear(s.Listener);
      }
    }
  }
  // The primary buffer loops until closing, which keeps the mixer running between sounds.
  if (FAILED(s.Primary->Play(0, 0, DSBPLAY_LOOPING))) KX_FatalError("Play Primary failed", kInitFailure);
  SND_AllocateChannelList(SND_MaxChannels);
  return 1;
}

void SND_CloseSound(void) {
  SND_SoundState& s = SND_Sound();
  KX_ReleaseAndClear(s.EAX);
  KX_ReleaseAndClear(s.Listener);
  if (s.Primary) s.Primary->Stop();
  KX_ReleaseAndClear(s.Primary);
  KX_ReleaseAndClear(s.DirectSound);
  KX_free(SND_ChannelList);
  // Stopping a 3D sound and searching for a channel both test this pointer, so they still work
  // after closing.
  SND_ChannelList = nullptr;
}
