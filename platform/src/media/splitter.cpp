// The file source and the splitter: libavformat opens the file the source
// names and reads its packets on the graph's streaming thread.
#include <cstdio>

#include "media_internal.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace kxp::media {
namespace {

// Hands the resolved path of one file to whatever reads it.
class FileSource final : public Filter {
 public:
  explicit FileSource(const std::string& path) : Filter(GUID{}) {
    Pin* out = AddPin(PINDIR_OUTPUT, L"Output");
    out->format_.kind = Kind::Stream;
    out->format_.path = path;
  }
  bool Accepts(Pin*, const Format&) override { return false; }
};

REFERENCE_TIME ToStreamTime(int64_t t, AVRational base) {
  return t == AV_NOPTS_VALUE ? 0 : av_rescale_q(t, base, AVRational{1, 10000000});
}

class Splitter final : public Filter {
 public:
  Splitter() : Filter(GUID{}) { input_ = AddPin(PINDIR_INPUT, L"Input"); }
  ~Splitter() override {
    StopStreaming();
    Close();
  }

  bool Accepts(Pin* in, const Format& offer) override { return in == input_ && offer.kind == Kind::Stream; }

  HRESULT OnConnect(Pin*) override {
    if (avformat_open_input(&ctx_, input_->format_.path.c_str(), nullptr, nullptr) < 0) {
      ctx_ = nullptr;
      return VFW_E_UNKNOWN_FILE_TYPE;
    }
    if (avformat_find_stream_info(ctx_, nullptr) < 0) {
      Close();
      return VFW_E_INVALID_FILE_FORMAT;
    }
    REFERENCE_TIME origin = ctx_->start_time == AV_NOPTS_VALUE ? 0 : ToStreamTime(ctx_->start_time, AV_TIME_BASE_Q);
    int audio = 0, video = 0;
    for (unsigned i = 0; i < ctx_->nb_streams; ++i) {
      AVStream* s = ctx_->streams[i];
      AVCodecParameters* par = s->codecpar;
      bool isAudio = par->codec_type == AVMEDIA_TYPE_AUDIO;
      bool isVideo = par->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
      if (!isAudio && !isVideo) continue;
      if (isVideo && (par->width <= 0 || par->height <= 0)) continue;
      int& n = isAudio ? audio : video;
      std::wstring name = isAudio ? L"Audio" : L"Video";
      if (n++ > 0) name += L" " + std::to_wstring(n);
      Pin* out = AddPin(PINDIR_OUTPUT, name);
      out->stream_ = int(i);
      out->format_.kind = isAudio ? Kind::CompressedAudio : Kind::CompressedVideo;
      out->format_.codec = avcodec_parameters_alloc();
      if (out->format_.codec) avcodec_parameters_copy(out->format_.codec, par);
      out->format_.timeBase = s->time_base;
      out->format_.width = par->width;
      out->format_.height = par->height;
      out->format_.origin = origin;
    }
    if (audio + video == 0) {
      Close();
      return VFW_E_INVALID_FILE_FORMAT;
    }
    return S_OK;
  }

  void OnDisconnect(Pin*) override {
    StopStreaming();
    Close();
  }

  bool Seekable(REFERENCE_TIME* duration) override {
    if (!ctx_) return false;
    *duration = ctx_->duration == AV_NOPTS_VALUE ? 0 : ToStreamTime(ctx_->duration, AV_TIME_BASE_Q);
    return true;
  }

  void StartStreaming(REFERENCE_TIME from) override {
    if (!ctx_ || thread_.joinable()) return;
    bool any = false;
    for (auto& p : pins_) any = any || (p->dir_ == PINDIR_OUTPUT && p->stream_ >= 0 && p->peer_);
    if (!any) return;
    int64_t target = av_rescale_q(from, AVRational{1, 10000000}, AV_TIME_BASE_Q);
    if (ctx_->start_time != AV_NOPTS_VALUE) target += ctx_->start_time;
    avformat_seek_file(ctx_, -1, INT64_MIN, target, target, 0);
    ThreadBusy(+1);
    thread_ = std::thread([this] { Stream(); });
  }

  void StopStreaming() override {
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Stream() {
    AVPacket* packet = av_packet_alloc();
    while (packet && graph_ && graph_->Streaming()) {
      if (av_read_frame(ctx_, packet) < 0) break;
      Pin* out = OutputOf(packet->stream_index);
      if (out && out->peer_) {
        Data d;
        d.packet = packet;
        Push(out, d);
      }
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (graph_ && graph_->Streaming()) {
      for (auto& p : pins_) {
        if (p->dir_ == PINDIR_OUTPUT && p->stream_ >= 0) PushEnd(p.get());
      }
    }
    ThreadBusy(-1);
  }

  Pin* OutputOf(int stream) {
    for (auto& p : pins_) {
      if (p->dir_ == PINDIR_OUTPUT && p->stream_ == stream) return p.get();
    }
    return nullptr;
  }

  // Output pins leave the filter but are kept while it lives: a caller may
  // still hold one.
  void Close() {
    for (auto it = pins_.begin(); it != pins_.end();) {
      if ((*it)->dir_ != PINDIR_OUTPUT) {
        ++it;
        continue;
      }
      if ((*it)->peer_) (*it)->Disconnect();
      (*it)->stream_ = -1;
      retired_.push_back(std::move(*it));
      it = pins_.erase(it);
    }
    if (ctx_) avformat_close_input(&ctx_);
  }

  Pin* input_;
  std::vector<std::unique_ptr<Pin>> retired_;
  AVFormatContext* ctx_ = nullptr;
  std::thread thread_;
};

}  // namespace

Filter* NewFileSource(const std::string& path) { return new FileSource(path); }
Filter* NewSplitter() { return new Splitter; }

}  // namespace kxp::media
