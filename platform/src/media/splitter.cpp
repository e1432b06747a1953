// The file source and the splitter: libavformat opens the file the source
// names and reads its packets on the graph's streaming thread.
#include <cstdio>
#include <deque>
#include <vector>

#include "media_internal.h"

namespace kxp::media {
namespace {

// Packets an output may have waiting before the reader waits for room.
constexpr size_t kMaxQueued = 256;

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
    const HRESULT opened = Open(&ctx_);
    if (FAILED(opened)) return opened;
    atStart_ = true;
    REFERENCE_TIME origin = ctx_->start_time == AV_NOPTS_VALUE ? 0 : ToStreamTime(ctx_->start_time, AV_TIME_BASE_Q);
    int audio = 0, video = 0;
    for (unsigned i = 0; i < ctx_->nb_streams; ++i) {
      AVStream* s = ctx_->streams[i];
      AVCodecParameters* par = s->codecpar;
      bool isAudio = par->codec_type == AVMEDIA_TYPE_AUDIO;
      bool isVideo = par->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
      if (!isAudio && !isVideo) continue;
      if (isAudio && (par->sample_rate <= 0 || par->sample_rate > kMaxSoundRate)) continue;
      if (isVideo && (par->width <= 0 || par->height <= 0 || par->width > kMaxVideoSide ||
                      par->height > kMaxVideoSide))
        continue;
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
    if (!ctx_ || reader_.joinable()) return;
    for (auto& p : pins_) {
      if (p->dir_ != PINDIR_OUTPUT || p->stream_ < 0 || !p->peer_) continue;
      lanes_.push_back(std::make_unique<Lane>());
      lanes_.back()->pin = p.get();
    }
    if (lanes_.empty()) return;
    // From the start, the file is read as opened: a seek to the start time
    // can land past the first packet (an MP3 whose encoder asks to skip more
    // than a frame) and lose it with what it says to skip. A rewind opens
    // the file again to start the same way.
    if (from > 0 || (!atStart_ && !Reopen())) {
      int64_t target = av_rescale_q(from, AVRational{1, 10000000}, AV_TIME_BASE_Q);
      if (ctx_->start_time != AV_NOPTS_VALUE) target += ctx_->start_time;
      avformat_seek_file(ctx_, -1, INT64_MIN, target, target, 0);
    }
    atStart_ = false;
    ThreadBusy(+1);
    // One stream needs no lane thread: the reader delivers it itself.
    direct_ = lanes_.size() == 1;
    reader_ = std::thread([this] { Read(); });
    for (auto& lane : lanes_) {
      if (direct_) break;
      ThreadBusy(+1);
      lane->thread = std::thread([this, l = lane.get()] { DeliverLane(l); });
    }
  }

  void OnStop() override {
    std::lock_guard<std::mutex> g(laneLock_);
    laneChanged_.notify_all();
  }

  void StopStreaming() override {
    if (reader_.joinable()) reader_.join();
    for (auto& lane : lanes_) {
      if (lane->thread.joinable()) lane->thread.join();
      for (AVPacket* packet : lane->packets) av_packet_free(&packet);
    }
    lanes_.clear();
  }

 private:
  // Opens the source's file and finds its streams.
  HRESULT Open(AVFormatContext** ctx) {
    *ctx = nullptr;
    if (avformat_open_input(ctx, input_->format_.path.c_str(), nullptr, nullptr) < 0) {
      *ctx = nullptr;
      return VFW_E_UNKNOWN_FILE_TYPE;
    }
    // Probing decodes a few frames: none may be larger than a movie can be.
    std::vector<AVDictionary*> probe((*ctx)->nb_streams, nullptr);
    for (AVDictionary*& d : probe) av_dict_set_int(&d, "max_pixels", int64_t(kMaxVideoSide) * kMaxVideoSide, 0);
    const int found = avformat_find_stream_info(*ctx, probe.data());
    for (AVDictionary*& d : probe) av_dict_free(&d);
    if (found < 0) {
      avformat_close_input(ctx);
      return VFW_E_INVALID_FILE_FORMAT;
    }
    return S_OK;
  }

  // The file opened again in place of the one read, when it still holds the
  // same streams; false (the old one kept) otherwise.
  bool Reopen() {
    AVFormatContext* fresh = nullptr;
    if (FAILED(Open(&fresh))) return false;
    bool same = fresh->nb_streams == ctx_->nb_streams;
    for (unsigned i = 0; same && i < ctx_->nb_streams; ++i)
      same = fresh->streams[i]->codecpar->codec_type == ctx_->streams[i]->codecpar->codec_type &&
             fresh->streams[i]->codecpar->codec_id == ctx_->streams[i]->codecpar->codec_id;
    if (!same) {
      avformat_close_input(&fresh);
      return false;
    }
    avformat_close_input(&ctx_);
    ctx_ = fresh;
    return true;
  }

  // One output's packets, delivered downstream by a thread of its own, so a
  // renderer waiting for its time holds up no other stream.
  struct Lane {
    Pin* pin = nullptr;
    std::deque<AVPacket*> packets;
    std::atomic<int> pending{0};  // packets queued, plus one for an end not yet passed on
    bool end = false;
    std::thread thread;
  };

  Lane* LaneOf(int stream) {
    for (auto& lane : lanes_) {
      if (lane->pin->stream_ == stream) return lane.get();
    }
    return nullptr;
  }

  void Read() {
    AVPacket* packet = av_packet_alloc();
    while (packet && graph_->Streaming() && av_read_frame(ctx_, packet) >= 0) {
      Lane* lane = LaneOf(packet->stream_index);
      if (!lane || direct_) {
        if (lane) {
          Data d;
          d.packet = packet;
          Push(lane->pin, d);
        }
        av_packet_unref(packet);
        continue;
      }
      std::unique_lock<std::mutex> g(laneLock_);
      if (lane->packets.size() >= kMaxQueued) {
        ThreadWaits(graph_, -1);
        ++graph_->stalledReaders;
        laneChanged_.wait(g, [&] { return lane->packets.size() < kMaxQueued || !graph_->Streaming(); });
        --graph_->stalledReaders;
        ThreadResumes();
      }
      lane->packets.push_back(packet);
      ++lane->pending;
      laneChanged_.notify_all();
      g.unlock();
      packet = av_packet_alloc();
    }
    av_packet_free(&packet);
    if (direct_) {
      if (graph_->Streaming()) PushEnd(lanes_.front()->pin);
      ThreadBusy(-1);
      return;
    }
    {
      std::lock_guard<std::mutex> g(laneLock_);
      for (auto& lane : lanes_) {
        lane->end = true;
        ++lane->pending;
      }
      laneChanged_.notify_all();
    }
    ThreadBusy(-1);
  }

  void DeliverLane(Lane* lane) {
    for (;;) {
      std::unique_lock<std::mutex> g(laneLock_);
      if (lane->packets.empty() && !lane->end && graph_->Streaming()) {
        ThreadWaits(graph_, -1, &lane->pending);
        laneChanged_.wait(g, [&] { return !lane->packets.empty() || lane->end || !graph_->Streaming(); });
        ThreadResumes();
      }
      if (!graph_->Streaming()) break;
      if (lane->packets.empty()) {
        g.unlock();
        PushEnd(lane->pin);
        --lane->pending;
        break;
      }
      AVPacket* packet = lane->packets.front();
      lane->packets.pop_front();
      laneChanged_.notify_all();
      g.unlock();
      Data d;
      d.packet = packet;
      Push(lane->pin, d);
      av_packet_free(&packet);
      --lane->pending;
    }
    ThreadBusy(-1);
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
  bool atStart_ = false;  // nothing read since the file was opened
  std::thread reader_;
  std::mutex laneLock_;
  std::condition_variable laneChanged_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  bool direct_ = false;
};

}  // namespace

Filter* NewFileSource(const std::string& path) { return new FileSource(path); }
Filter* NewSplitter() { return new Splitter; }

}  // namespace kxp::media
