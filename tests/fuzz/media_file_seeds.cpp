// Seeds for the filter graph's file reading: WAV files from the data writers
// and, where the ffmpeg program is installed, tiny movies and a song made by
// FFmpeg itself (AVI with PNG or MPEG-4 video and PCM sound, MP3), so the
// splitter, the video decoders and the colour converter are reached too.
#include <cstdlib>
#include <string>

#include "wav_seed.h"

void KxFuzzMakeSeeds() {
  kxfuzz::SaveWavSeeds();
  const char* kMade[] = {
      "-f lavfi -i color=c=red:s=16x8:r=5:d=0.4 -f lavfi -i sine=f=440:d=0.4:sample_rate=8000 -c:v png "
      "-c:a pcm_s16le movie_png.avi",
      "-f lavfi -i testsrc=s=32x16:r=5:d=0.4 -c:v mpeg4 movie_mpeg4.avi",
      "-f lavfi -i sine=f=440:d=0.3:sample_rate=22050 -c:a libmp3lame -b:a 32k song.mp3",
      // Of a real movie's kind: a second of MPEG-4 with B-frames and sound,
      // and a song whose encoder asks to skip more than its first frame.
      "-f lavfi -i testsrc=s=64x48:r=25:d=1 -f lavfi -i sine=f=330:d=1:sample_rate=22050 -c:v mpeg4 -bf 2 "
      "-c:a pcm_u8 movie_second.avi",
      "-f lavfi -i sine=f=440:d=0.5:sample_rate=16000 -c:a libmp3lame -q:a 4 song16k.mp3",
  };
  for (const char* args : kMade) {
    const std::string cmd = std::string("ffmpeg -v quiet -nostdin -y ") + args;
    if (std::system(cmd.c_str()) != 0) return;  // no ffmpeg: the WAV seeds alone
  }
}
