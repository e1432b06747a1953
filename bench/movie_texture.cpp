// A movie decoded into its texture through the engine's movie player (the
// media graph: splitter, decoder, colour converter, the texture renderer's
// copy and the device texture's upload), against FFmpeg decoding and
// converting the same file alone, in alternating rounds. Frames are due at
// once (the test clock is moved past the movie's end), so both run flat out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <d3d8.h>
#include <dshow.h>
#include <objbase.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Memory.h"
#include "KX_Movie.h"
#include "KX_Texture.h"
#include "KX_TextureFormats.h"
#include "kxp/clock_test.h"
#include "paired_rounds.h"
#include "texture_device.h"
#include "short_round.h"

namespace {

constexpr int kWidth = 320, kHeight = 240, kFrames = 750;

struct MovieSet : TextureDevice {
  std::filesystem::path dir;
  std::string file;

  MovieSet() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    dir = std::filesystem::temp_directory_path() / ("kx_movie_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    file = (dir / "movie.avi").string();
    std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=s=" + std::to_string(kWidth) + "x" +
                      std::to_string(kHeight) + ":r=25:d=60 -frames:v " +
                      std::to_string(kFrames) + " -c:v mpeg4 -q:v 4 '" + file + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "ffmpeg could not write the movie\n");
    KX_InitMemoryTracking();
    KXLIB_Initialize();
    if (Open()) KX_FindTextureFormats();
    CoInitialize(nullptr);
    kxp::UseTestClock();
  }
  ~MovieSet() { std::filesystem::remove_all(dir); }
};

MovieSet& Set() {
  static MovieSet* s = new MovieSet;
  return *s;
}

// Plays the movie into its texture to the end; false when it did not play.
bool PlayThroughTheGraph(MovieSet& s) {
  KX_Movie* movie = KX_InitializeMovie(s.file.c_str(), 0, 0);
  if (!movie) return false;
  kxp::AdvanceTestClock(3600 * 1000);
  IMediaEvent* events = movie->Player->MediaEvent;
  long code = 0;
  const bool played = events && events->WaitForCompletion(-1, &code) == S_OK;
  KX_FreeMovie(movie);
  KX_DeleteTexture(s.file.c_str());
  return played;
}

// FFmpeg alone: demux, decode, convert to bottom-up BGR24 rows of 4 bytes.
// Gives the frames decoded, -1 when FFmpeg cannot read the movie.
int64_t DecodeWithFfmpegAlone(MovieSet& s) {
  int64_t frames = 0;
  AVFormatContext* fmt = nullptr;
  int stream = -1;
  if (avformat_open_input(&fmt, s.file.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(fmt, nullptr) < 0 ||
      (stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)) < 0) {
    avformat_close_input(&fmt);
    return -1;
  }
  const AVCodec* codec = avcodec_find_decoder(fmt->streams[stream]->codecpar->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, fmt->streams[stream]->codecpar);
  avcodec_open2(ctx, codec, nullptr);
  SwsContext* sws = nullptr;
  int pitch = (ctx->width * 3 + 3) & ~3;
  std::vector<uint8_t> image(size_t(pitch) * ctx->height);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), ctx->width,
                                 ctx->height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
      uint8_t* dst[1] = {image.data() + size_t(pitch) * (ctx->height - 1)};
      int stride[1] = {-pitch};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
      benchmark::DoNotOptimize(image.data());
      ++frames;
    }
  };
  while (av_read_frame(fmt, packet) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(ctx, packet) == 0) drain();
    av_packet_unref(packet);
  }
  avcodec_send_packet(ctx, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  sws_freeContext(sws);
  avcodec_free_context(&ctx);
  avformat_close_input(&fmt);
  return frames;
}

// The whole movie each way, in alternating rounds. The ratio is the graph's
// frames a second over FFmpeg's alone.
void BM_Movie(benchmark::State& state) {
  MovieSet& s = Set();
  bool played = true;
  int64_t frames = kFrames;
  paired::RunRounds(
      state, "movie into its texture, frames a second over FFmpeg alone", paired::Direction::PeerOverOurs,
      [&] { played &= PlayThroughTheGraph(s); }, [&] { frames = DecodeWithFfmpegAlone(s); });
  if (!played) state.SkipWithError("the movie did not play");
  if (frames != kFrames) state.SkipWithError("FFmpeg did not decode every frame");
  state.counters["frames/s"] =
      benchmark::Counter(double(kFrames) * 2 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Movie)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::Rounds(21));

}  // namespace

int main(int argc, char** argv) {
  Set();  // the movie is written and the device made before anything is timed
  return paired::Main(argc, argv);
}
