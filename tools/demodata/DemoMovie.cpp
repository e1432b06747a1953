/*
 * Renders a movie in memory frame by frame and muxes it as it goes. WriteMovie opens a PNG track
 * and a PCM track on one AVI context, writes the header, then for each frame index fills one
 * picture and the matching stretch of tone and passes both through Encode. The flag ok carries the
 * first failure past the remaining steps to the shared cleanup. The order matters: encoders open
 * before the header, and both are drained before the trailer.
 */
#include "DemoMovie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace demodata {
namespace {

// One encoder feeding one stream of the file.
struct Track {
  // Owned here and freed by the destructor, whereas the stream belongs to the format context and
  // goes with it.
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  ~Track() { avcodec_free_context(&codec); }
};

bool Fail(const std::filesystem::path& path, const char* what) {
  std::fprintf(stderr, "demodata: %s: %s\n", path.c_str(), what);
  return false;
}

// The callback runs between allocation and avcodec_open2 because the encoder takes its size,
// format and time base when it opens; setting them later would be too late.
bool OpenTrack(AVFormatContext* file, Track& t, AVCodecID id, const std::function<void(AVCodecContext*)>& setUp) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) return false;
  t.codec = avcodec_alloc_context3(codec);
  t.stream = avformat_new_stream(file, nullptr);
  if (!t.codec || !t.stream) return false;
  setUp(t.codec);
  t.codec->flags |= AV_CODEC_FLAG_BITEXACT;
  if (file->oformat->flags & AVFMT_GLOBALHEADER) t.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(t.codec, codec, nullptr) < 0) return false;
  // Copied after opening, so that any extra data the encoder made while opening reaches the stream
  // too.
  if (avcodec_parameters_from_context(t.stream->codecpar, t.codec) < 0) return false;
  // Only a request: avformat_write_header may choose another time base, which is why Encode
  // rescales each packet.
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
    // EAGAIN means the encoder wants another frame, EOF that it is drained after a null frame.
    // Both end the loop as success.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      ok = false;
      break;
    }
    av_packet_rescale_ts(packet, t.codec->time_base, t.stream->time_base);
    packet->stream_index = t.stream->index;
    // This call takes over the packet's data and leaves the packet blank even on failure, so one
    // AVPacket serves the whole loop.
    if (av_interleaved_write_frame(file, packet) < 0) {
      ok = false;
      break;
    }
  }
  av_packet_free(&packet);
  return ok;
}

}  // namespace

bool WriteMovie(const std::filesystem::path& path, const MovieShape& shape) {
  // These checks also protect the arithmetic below: framesPerSecond is a divisor, and size() - 1
  // would wrap round for an empty list.
  if (shape.colours.empty() || shape.frames <= 0 || shape.framesPerSecond <= 0 || shape.coloursPerSecond <= 0)
    return Fail(path, "nothing to show");
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  AVFormatContext* file = nullptr;
  if (avformat_alloc_output_context2(&file, nullptr, "avi", path.c_str()) < 0 || !file)
    return Fail(path, "no AVI muxer");
  file->flags |= AVFMT_FLAG_BITEXACT;
  bool ok = true;
  {
    // The inner block ends the tracks' lives, and so frees their encoders, before the format
    // context is released.
    Track video, audio;
    ok = OpenTrack(file, video, AV_CODEC_ID_PNG,
                   [&](AVCodecContext* c) {
                     c->width = shape.width;
                     c->height = shape.height;
                     c->pix_fmt = AV_PIX_FMT_RGB24;
                     c->time_base = AVRational{1, shape.framesPerSecond};
                     c->framerate = AVRational{shape.framesPerSecond, 1};
                   }) &&
         OpenTrack(file, audio, AV_CODEC_ID_PCM_S16LE, [&](AVCodecContext* c) {
           c->sample_fmt = AV_SAMPLE_FMT_S16;
           c->sample_rate = shape.sampleRate;
           av_channel_layout_default(&c->ch_layout, 1);
           c->time_base = AVRational{1, shape.sampleRate};
         });
    if (!ok) Fail(path, "no PNG or PCM encoder");
    if (ok && avio_open(&file->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) ok = Fail(path, "cannot be written");
    if (ok && avformat_write_header(file, nullptr) < 0) ok = Fail(path, "header refused");

    AVFrame* picture = av_frame_alloc();
    AVFrame* sound = av_frame_alloc();
    // With the defaults this is 44100 / 25 = 1764 samples for each picture.
    const int samplesPerFrame = shape.sampleRate / shape.framesPerSecond;
    if (ok && picture && sound) {
      picture->format = AV_PIX_FMT_RGB24;
      picture->width = shape.width;
      picture->height = shape.height;
      sound->format = AV_SAMPLE_FMT_S16;
      sound->sample_rate = shape.sampleRate;
      av_channel_layout_default(&sound->ch_layout, 1);
      sound->nb_samples = samplesPerFrame;
      ok = av_frame_get_buffer(picture, 0) >= 0 && av_frame_get_buffer(sound, 0) >= 0;
    } else {
      ok = false;
    }
    const double pi = std::acos(-1.0);
    for (int i = 0; ok && i < shape.frames; ++i) {
      // With 2 colours a second at 25 frames, frame 12 gives 24 / 25 = 0 and frame 13 gives 26 /
      // 25 = 1. The minimum holds the last colour once the list runs out.
      const size_t k = std::min(shape.colours.size() - 1,
                                static_cast<size_t>(i) * shape.coloursPerSecond / shape.framesPerSecond);
      const uint32_t rgb = shape.colours[k];
      // An encoder may still hold a reference to the buffer sent last time; this makes a private
      // copy in that case, so that drawing doesn't alter a queued frame.
      ok = av_frame_make_writable(picture) >= 0 && av_frame_make_writable(sound) >= 0;
      for (int y = 0; ok && y < shape.height; ++y) {
        // Rows are found through linesize because FFmpeg may pad them beyond width * 3 bytes.
        uint8_t* row = picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0];
        for (int x = 0; x < shape.width; ++x) {
          row[x * 3 + 0] = static_cast<uint8_t>(rgb >> 16);
          row[x * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
          row[x * 3 + 2] = static_cast<uint8_t>(rgb);
        }
      }
      picture->pts = i;
      auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
      for (int s = 0; s < samplesPerFrame; ++s) {
        // Counted from the start of the movie, not of the frame, so the sine runs on without a
        // jump where frames meet.
        const long n = static_cast<long>(i) * samplesPerFrame + s;
        const double v = shape.toneLevel * std::sin(2.0 * pi * shape.toneHz * n / shape.sampleRate);
        // The default level of 0.25 peaks at 0.25 * 32767 = 8191.75, rounded to 8192.
        samples[s] = static_cast<int16_t>(std::lround(v * 32767.0));
      }
      // In units of one sample, as the audio time base is: frame 2 starts at 3528. The picture's
      // pts counts whole frames instead.
      sound->pts = static_cast<int64_t>(i) * samplesPerFrame;
      ok = ok && Encode(file, video, picture) && Encode(file, audio, sound);
    }
    // Null frames flush what the encoders still hold; packets coming out after the trailer could
    // not be written.
    ok = ok && Encode(file, video, nullptr) && Encode(file, audio, nullptr);
    if (ok && av_write_trailer(file) < 0) ok = Fail(path, "trailer refused");
    av_frame_free(&picture);
    av_frame_free(&sound);
  }
  if (file->pb) avio_closep(&file->pb);
  avformat_free_context(file);
  // A failed run leaves no partial movie behind. The error code overload keeps a missing file from
  // throwing.
  if (!ok) std::filesystem::remove(path, ec);
  return ok;
}

}  // namespace demodata
