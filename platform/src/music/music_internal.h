// Inside the music layer: DirectMusic's performance, loader and segments.
//
// What backs it: FluidSynth. A segment is a Standard MIDI file (the loader
// refuses any other file, DirectMusic's own RIFF segments too); downloading
// its instruments loads the General MIDI sound font into the performance's
// synthesizer (no font: the download fails). The performance is one voice of
// the audio core (stereo, the core's rate) that renders the synthesizer; its
// MIDI player is timed by the samples rendered, so under the loopback device
// music moves only as a test renders.
//
// Not covered yet: DirectMusic's own segment, style and band files, segment
// states, several segments at once, ports other than the default, tempo and
// groove changes, start times other than now.
//
// How tests look inside: kxp/music_test.h points the layer at another sound
// font (or none); the sound itself through kxp/sound_test.h.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dmusici.h"

namespace kxp::music {

// Checks that bytes are a Standard MIDI file whose chunks lie inside it.
bool IsStandardMidi(const std::vector<uint8_t>& bytes);

// The sound font the performance loads (default-GM.sf2 unless a test says).
std::string SoundFontPath();

// The IUnknown part of the layer's objects: IUnknown and one interface, a
// thread-safe count, deleted at the last release.
template <class Interface, const IID& kIid>
class Unknown : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != kIid) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  virtual ~Unknown() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// Makes an object and hands out the interface iid, or fails.
template <class Object>
HRESULT Create(REFIID iid, void** out) {
  auto* object = new Object;
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

HRESULT CreateDirectMusic(REFIID iid, void** out);
HRESULT CreatePerformance(REFIID iid, void** out);
HRESULT CreateLoader(REFIID iid, void** out);

// A loaded segment: the MIDI file's bytes.
class Segment final : public Unknown<IDirectMusicSegment8, IID_IDirectMusicSegment8> {
 public:
  explicit Segment(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  HRESULT STDMETHODCALLTYPE SetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time,
                                     void* param) override;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  ~Segment() override = default;
  std::vector<uint8_t> bytes_;
};

// The performance's side of a download (performance.cpp).
HRESULT DownloadInstruments(IDirectMusicPerformance8* performance, bool download);

}  // namespace kxp::music
