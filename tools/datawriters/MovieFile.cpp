// Writing movies through FFmpeg's encoders and the AVI muxer.
#include "MovieFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace kxdata {
namespace {

// One encoder feeding one stream of the file.
struct Track {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  // Only the codec context is owned here; the stream belongs to the format context and is freed
  // with it.
  ~Track() { avcodec_free_context(&codec); }
};

// Returns false so that a caller can report and fail in one expression.
bool Fail(const std::filesystem::path& path, const char* what) {
  std::fprintf(stderr, "movie writer: %s: %s\n", path.c_str(), what);
  return false;
}

// setUp runs between allocation and opening, because size, format and time base must be fixed
// before avcodec_open2. On failure, whatever was allocated is left to Track and to the file's
// context.
bool OpenTrack(AVFormatContext* file, Track& t, AVCodecID id, const std::function<void(AVCodecContext*)>& setUp) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) return false;
  t.codec = avcodec_alloc_context3(codec);
  t.stream = avformat_new_stream(file, nullptr);
  if (!t.codec || !t.stream) return false;
  setUp(t.codec);
  t.codec->flags |= AV_CODEC_FLAG_BITEXACT;
  // Some containers want the codec's headers once in the file header instead of in the packets;
  // the encoder must know before it opens.
  if (file->oformat->flags & AVFMT_GLOBALHEADER) t.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(t.codec, codec, nullptr) < 0) return false;
  // Copied after opening, so that the stream also gets what the encoder itself filled in, such as
  // extradata.
  if (avcodec_parameters_from_context(t.stream->codecpar, t.codec) < 0) return false;
  t.stream->time_base = t.codec->time_base;
  return true;
}

// Sends a frame (null: the end) and writes every packet that comes out.
bool Encode(AVFormatContext* file, Track& t, AVFrame* frame) {
  if (avcodec_send_frame(t.codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  if (!packet) return false;
  bool ok = true;
  for (;;) {
    const int r = avcodec_receive_packet(t.codec, packet);
    // EAGAIN means the encoder wants another frame before it gives more, EOF that it is fully
    // drained; neither is a failure.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      ok = false;
      break;
    }
    // Writing the header may change the stream's time base, so the encoder's ticks are converted
    // for each packet.
    av_packet_rescale_ts(packet, t.codec->time_base, t.stream->time_base);
    packet->stream_index = t.stream->index;
    // This takes over the packet's data and leaves the packet blank, ready for the next receive.
    if (av_interleaved_write_frame(file, packet) < 0) {
      ok = false;
      break;
    }
  }
  av_packet_free(&packet);
  return ok;
}

// The picture's colour as limited-range BT.601 Y, U and V.
void ToYuv(uint32_t rgb, uint8_t& y, uint8_t& u, uint8_t& v) {
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  // White sums to 220 * 255 + 128 = 56228, which >> 8 makes 219, so Y is 235; black gives 16.
  y = static_cast<uint8_t>(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8));
  u = static_cast<uint8_t>(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8));
  v = static_cast<uint8_t>(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8));
}

// Handles packed RGB24 and otherwise assumes three 8-bit planes with chroma halved both ways, the
// two formats WriteMovie sets.
void FillPicture(AVFrame* picture, uint32_t rgb) {
  if (picture->format == AV_PIX_FMT_RGB24) {
    for (int y = 0; y < picture->height; ++y) {
      // Rows are stepped by linesize, which may exceed the bytes of the visible pixels because of
      // alignment.
      uint8_t* row = picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0];
      for (int x = 0; x < picture->width; ++x) {
        row[x * 3 + 0] = static_cast<uint8_t>(rgb >> 16);
        row[x * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
        row[x * 3 + 2] = static_cast<uint8_t>(rgb);
      }
    }
    return;
  }
  uint8_t yuv[3];
  ToYuv(rgb, yuv[0], yuv[1], yuv[2]);
  for (int plane = 0; plane < 3; ++plane) {
    // Halves round up, so a picture 241 high has 121 chroma rows and its last row keeps its
    // colour.
    const int h = plane == 0 ? picture->height : (picture->height + 1) / 2;
    const int w = plane == 0 ? picture->width : (picture->width + 1) / 2;
    for (int y = 0; y < h; ++y)
      std::memset(picture->data[plane] + static_cast<ptrdiff_t>(y) * picture->linesize[plane], yuv[plane], size_t(w));
  }
}

}  // namespace

bool WriteMovie(const std::filesystem::path& path, const MovieShape& shape) {
  // These checks also protect the divisions by framesPerSecond and the size() - 1 below.
  if (shape.colours.empty() || shape.frames <= 0 || shape.framesPerSecond <= 0 || shape.coloursPerSecond <= 0)
    return Fail(path, "nothing to show");
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  AVFormatContext* file = nullptr;
  if (avformat_alloc_output_context2(&file, nullptr, "avi", path.c_str()) < 0 || !file)
    return Fail(path, "no AVI muxer");
  file->flags |= AVFMT_FLAG_BITEXACT;
  const bool vp9 = shape.picture == MoviePicture::Vp9;
  const bool mp3 = shape.sound == MovieSound::Mp3;
  bool ok = true;
  {
    // The tracks live in this block so that their encoders are gone before the format context is
    // freed.
    Track video, audio;
    ok = OpenTrack(file, video, vp9 ? AV_CODEC_ID_VP9 : AV_CODEC_ID_PNG,
                   [&](AVCodecContext* c) {
                     c->width = shape.width;
                     c->height = shape.height;
                     c->pix_fmt = vp9 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB24;
                     // One tick is one picture, which lets the frame index serve as pts; the sound
                     // likewise ticks once a sample.
                     c->time_base = AVRational{1, shape.framesPerSecond};
                     c->framerate = AVRational{shape.framesPerSecond, 1};
                     if (vp9) {
                       // One thread and fixed settings: the same bytes on every run.
                       c->thread_count = 1;
                       c->bit_rate = 200000;
                       av_opt_set(c->priv_data, "deadline", "good", 0);
                       av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
                     }
                   }) &&
         OpenTrack(file, audio, mp3 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_PCM_S16LE, [&](AVCodecContext* c) {
           // With a single channel, planar and interleaved samples lie alike in data[0], so one
           // filling loop serves both encoders.
           c->sample_fmt = mp3 ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S16;
           c->sample_rate = shape.sampleRate;
           av_channel_layout_default(&c->ch_layout, 1);
           c->time_base = AVRational{1, shape.sampleRate};
           if (mp3) c->bit_rate = 64000;
         });
    if (!ok) Fail(path, vp9 || mp3 ? "no VP9 or MP3 encoder" : "no PNG or PCM encoder");
    if (ok && avio_open(&file->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) ok = Fail(path, "cannot be written");
    if (ok && avformat_write_header(file, nullptr) < 0) ok = Fail(path, "header refused");

    AVFrame* picture = av_frame_alloc();
    AVFrame* sound = av_frame_alloc();
    const int samplesPerFrame = shape.sampleRate / shape.framesPerSecond;
    // PCM goes in one chunk a picture; an MP3 encoder takes its own frame size.
    const int chunk = ok && audio.codec->frame_size > 0 ? audio.codec->frame_size : samplesPerFrame;
    const long soundSamples = shape.soundSamples >= 0 ? shape.soundSamples : long(shape.frames) * samplesPerFrame;
    if (ok && picture && sound) {
      picture->format = vp9 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB24;
      picture->width = shape.width;
      picture->height = shape.height;
      sound->format = audio.codec->sample_fmt;
      sound->sample_rate = shape.sampleRate;
      av_channel_layout_default(&sound->ch_layout, 1);
      sound->nb_samples = chunk;
      // The buffers are sized from the format, dimensions and sample count set just above.
      ok = av_frame_get_buffer(picture, 0) >= 0 && av_frame_get_buffer(sound, 0) >= 0;
    } else {
      ok = false;
    }
    const double pi = std::acos(-1.0);
    long soundDone = 0;
    for (int i = 0; ok && i < shape.frames; ++i) {
      // At 25 frames and 2 colours a second, frames 0 to 12 give index 0, and frame 13 gives 26 /
      // 25 = 1.
      const size_t k = std::min(shape.colours.size() - 1,
                                static_cast<size_t>(i) * shape.coloursPerSecond / shape.framesPerSecond);
      // The encoder may still hold a reference to the last picture; this gives the frame its own
      // buffer before it is overwritten.
      ok = av_frame_make_writable(picture) >= 0;
      if (ok) FillPicture(picture, shape.colours[k]);
      picture->pts = i;
      ok = ok && Encode(file, video, picture);
      // The sound up to the end of this picture, in whole chunks.
      const long due = std::min(soundSamples, long(i + 1) * samplesPerFrame);
      // A chunk waits until it fits before due, except at the end of the sound, where a partial
      // one goes out padded. With chunks of 1152 and 1764 samples a picture, picture 0 brings one
      // chunk and picture 1 two, up to 3456 of 3528.
      while (ok && soundDone < due && (soundDone + chunk <= due || due == soundSamples)) {
        ok = av_frame_make_writable(sound) >= 0;
        auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
        for (int s = 0; ok && s < chunk; ++s) {
          // Counting from the start of the sound keeps the sine's phase unbroken across chunks.
          const long n = soundDone + s;
          const double v = n < soundSamples ? shape.toneLevel * std::sin(2.0 * pi * shape.toneHz * n / shape.sampleRate)
                                            : 0.0;
          samples[s] = static_cast<int16_t>(std::lround(v * 32767.0));
        }
        sound->pts = soundDone;
        ok = ok && Encode(file, audio, sound);
        soundDone += chunk;
      }
    }
    // A null frame drains what each encoder still holds; this must come before the trailer, which
    // ends the file.
    ok = ok && Encode(file, video, nullptr) && Encode(file, audio, nullptr);
    if (ok && av_write_trailer(file) < 0) ok = Fail(path, "trailer refused");
    av_frame_free(&picture);
    av_frame_free(&sound);
  }
  // pb is null when the file was never opened.
  if (file->pb) avio_closep(&file->pb);
  avformat_free_context(file);
  // Done after closing, so that a failed run leaves no partial movie behind.
  if (!ok) std::filesystem::remove(path, ec);
  return ok;
}

}  // namespace kxdata
