// Static mono 3D buffers played whole: one OpenAL buffer holds the sound for
// all its duplicates, and OpenAL itself loops it and keeps its position.
#include "sound_internal.h"

namespace kxp::sound {

WholeSound::~WholeSound() {
  std::lock_guard<std::recursive_mutex> g(audio::Lock());
  if (id) alDeleteBuffers(1, &id);
}

void Buffer::RestartWhole() {
  ALuint s = feed_->Source();
  if (!s) return;
  alSourceStop(s);
  if (!playing_) return;
  if (!store_->whole) {
    auto sound = std::make_shared<WholeSound>();
    alGenBuffers(1, &sound->id);
    const WAVEFORMATEX& f = store_->format;
    alBufferData(sound->id, f.wBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16, store_->bytes.data(),
                 ALsizei(Size() - Size() % Align()), ALsizei(f.nSamplesPerSec));
    store_->whole = std::move(sound);
  }
  if (attached_ != store_->whole) {
    alSourcei(s, AL_BUFFER, ALint(store_->whole->id));
    attached_ = store_->whole;
  }
  alSourcei(s, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
  alSourcei(s, AL_SAMPLE_OFFSET, ALint(position_ / Align()));
  alSourcePlay(s);
}

void Buffer::SyncWhole(bool position) {
  ALuint s = feed_->Source();
  if (!s) return;
  ALint state = AL_STOPPED, offset = 0;
  alGetSourcei(s, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) {
    // At its end a buffer that does not loop stops and starts over from 0.
    playing_ = false;
    position_ = 0;
    return;
  }
  if (!position) return;
  alGetSourcei(s, AL_SAMPLE_OFFSET, &offset);
  position_ = DWORD(offset) * Align();
}

}  // namespace kxp::sound
