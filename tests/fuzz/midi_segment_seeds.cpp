// Seeds for the MIDI segment reader: Standard MIDI files built byte by byte
// (formats 0 and 1, running status, a tempo change, a long delta time).
#include "fuzz_input.h"

namespace {

void Put32(kxfuzz::Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

kxfuzz::Bytes Midi(uint16_t format, const std::vector<kxfuzz::Bytes>& tracks) {
  kxfuzz::Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), 0, uint8_t(tracks.size()), 0, 96};
  for (const kxfuzz::Bytes& t : tracks) {
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    Put32(b, uint32_t(t.size()));
    b.insert(b.end(), t.begin(), t.end());
  }
  return b;
}

}  // namespace

void KxFuzzMakeSeeds() {
  const kxfuzz::Bytes end = {0x00, 0xFF, 0x2F, 0x00};
  kxfuzz::Bytes note = {0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100, 0x60, 60, 0};  // running status: velocity 0 ends it
  note.insert(note.end(), end.begin(), end.end());
  kxfuzz::Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xB0, 7, 100};
  tempo.insert(tempo.end(), end.begin(), end.end());
  kxfuzz::Bytes slow = {0x00, 0x91, 64, 90, 0x83, 0xE0, 0x00, 0x81, 64, 0};
  slow.insert(slow.end(), end.begin(), end.end());
  kxfuzz::SaveSeed("single.mid", Midi(0, {note}));
  kxfuzz::SaveSeed("tracks.mid", Midi(1, {tempo, note, slow}));
}
