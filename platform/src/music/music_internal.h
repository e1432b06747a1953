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

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/unknown.h"
#include "dmusici.h"

namespace kxp::music {

// Checks that bytes are a Standard MIDI file whose chunks lie inside it.
bool IsStandardMidi(const std::vector<uint8_t>& bytes);

// The sound font the performance loads (default-GM.sf2 unless a test says).
std::string SoundFontPath();

HRESULT CreateDirectMusic(REFIID iid, void** out);
HRESULT CreatePerformance(REFIID iid, void** out);
HRESULT CreateLoader(REFIID iid, void** out);

// A loaded segment: the MIDI file's bytes.
class Segment final : public com::UnknownOf<IDirectMusicSegment8, IID_IDirectMusicSegment8> {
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
