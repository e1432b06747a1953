// Looking inside the music layer (DirectMusic), for tests.
#pragma once

namespace kxp::musictest {

// The sound font instruments are downloaded from: a path, "" for none (the
// download fails), or null for the General MIDI font installed with the
// system. Affects performances that have not downloaded yet.
void SetSoundFont(const char* path);

}  // namespace kxp::musictest
