// The decoders (libavcodec; audio leaves as stereo float through
// libswresample) and the colour converter (libswscale to bottom-up RGB24).
#include <vector>

#include "media_internal.h"

namespace kxp::media {
namespace {

constexpr int kOutputChannels = 2;

// A frame's time in the stream; false when it carries none.
bool FrameTime(const AVFrame* f, const Format& in, REFERENCE_TIME* time) {
  int64_t t = f->best_effort_timestamp;
  if (t == AV_NOPTS_VALUE) t = f->pts;
  if (t == AV_NOPTS_VALUE) return false;
  *time = av_rescale_q(t, in.timeBase, AVRational{1, 10000000}) - in.origin;
  return true;
}

// What both decoders share: the codec context and draining.
class Decoder : public Filter {
 public:
  explicit Decoder(Kind accepts) : Filter(GUID{}), accepts_(accepts) {
    input_ = AddPin(PINDIR_INPUT, L"In");
    output_ = AddPin(PINDIR_OUTPUT, L"Out");
  }
  ~Decoder() override {
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
  }

  bool Accepts(Pin* in, const Format& offer) override {
    return in == input_ && offer.kind == accepts_ && offer.codec && avcodec_find_decoder(offer.codec->codec_id);
  }

  HRESULT OnConnect(Pin*) override {
    avcodec_free_context(&ctx_);
    const AVCodec* codec = avcodec_find_decoder(input_->format_.codec->codec_id);
    ctx_ = avcodec_alloc_context3(codec);
    if (!frame_) frame_ = av_frame_alloc();
    if (ctx_) ctx_->max_pixels = int64_t(kMaxVideoSide) * kMaxVideoSide;  // no frame larger than a movie can be
    if (!ctx_ || !frame_ || avcodec_parameters_to_context(ctx_, input_->format_.codec) < 0 ||
        avcodec_open2(ctx_, codec, nullptr) < 0) {
      avcodec_free_context(&ctx_);
      return VFW_E_NO_ACCEPTABLE_TYPES;
    }
    ctx_->pkt_timebase = input_->format_.timeBase;
    return Offer();
  }

  void OnDisconnect(Pin*) override {
    if (output_->peer_) output_->Disconnect();
    avcodec_free_context(&ctx_);
  }

  void Deliver(Pin*, Data& data) override {
    if (!ctx_ || avcodec_send_packet(ctx_, data.packet) < 0) return;
    Drain();
  }

  void EndOfStream(Pin*) override {
    if (ctx_) {
      avcodec_send_packet(ctx_, nullptr);
      Drain();
    }
    Finish();
    PushEnd(output_);
  }

  void Flush() override {
    if (ctx_) avcodec_flush_buffers(ctx_);
  }

 protected:
  virtual HRESULT Offer() = 0;
  virtual void Emit(AVFrame* frame) = 0;
  virtual void Finish() {}

  void Drain() {
    while (avcodec_receive_frame(ctx_, frame_) == 0) {
      Emit(frame_);
      av_frame_unref(frame_);
    }
  }

  Kind accepts_;
  Pin* input_;
  Pin* output_;
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
};

class AudioDecoder final : public Decoder {
 public:
  AudioDecoder() : Decoder(Kind::CompressedAudio) {}
  ~AudioDecoder() override { DropResampler(); }

  void Flush() override {
    Decoder::Flush();
    DropResampler();
  }

 protected:
  HRESULT Offer() override {
    if (ctx_->sample_rate <= 0 || ctx_->sample_rate > kMaxSoundRate || ctx_->ch_layout.nb_channels <= 0)
      return VFW_E_NO_ACCEPTABLE_TYPES;
    output_->format_ = Format{};
    output_->format_.kind = Kind::Pcm;
    output_->format_.channels = kOutputChannels;
    output_->format_.rate = ctx_->sample_rate;
    DropResampler();
    return S_OK;
  }

  void Emit(AVFrame* f) override {
    // Frames may change their channels, sample format or rate in mid-stream
    // (MPEG audio frames each say their own; joined or damaged files): the
    // resampler, made for the frames before, hands on what it holds and is
    // made again, since it would read planes the frame does not have.
    if (swr_ && !TakesFramesLike(f)) {
      Finish();
      DropResampler();
    }
    if (!swr_ && !MakeResampler(f)) return;
    int capacity = swr_get_out_samples(swr_, f->nb_samples);
    if (capacity <= 0) return;
    pcm_.resize(size_t(capacity) * kOutputChannels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm_.data())};
    int got = swr_convert(swr_, out, capacity, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    Send(got);
  }

  void Finish() override {
    if (!swr_) return;
    pcm_.resize(4096 * kOutputChannels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm_.data())};
    Send(swr_convert(swr_, out, 4096, nullptr, 0));
  }

 private:
  bool MakeResampler(AVFrame* f) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, output_->format_.rate, &f->ch_layout,
                            AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0) {
      swr_free(&swr_);
      return false;
    }
    // Mono goes to both speakers at full level, as a centred sound buffer plays.
    static const double kMonoToBoth[2] = {1.0, 1.0};
    if ((f->ch_layout.nb_channels == 1 && swr_set_matrix(swr_, kMonoToBoth, 1) < 0) || swr_init(swr_) < 0 ||
        av_channel_layout_copy(&inLayout_, &f->ch_layout) < 0) {
      DropResampler();
      return false;
    }
    inFormat_ = f->format;
    inRate_ = f->sample_rate;
    return true;
  }

  bool TakesFramesLike(const AVFrame* f) const {
    return f->format == inFormat_ && f->sample_rate == inRate_ &&
           av_channel_layout_compare(&f->ch_layout, &inLayout_) == 0;
  }

  void DropResampler() {
    swr_free(&swr_);
    av_channel_layout_uninit(&inLayout_);
  }

  void Send(int frames) {
    if (frames <= 0) return;
    Data d;
    d.bytes = reinterpret_cast<const uint8_t*>(pcm_.data());
    d.size = size_t(frames) * kOutputChannels * sizeof(float);
    Push(output_, d);
  }

  SwrContext* swr_ = nullptr;
  AVChannelLayout inLayout_{};  // what the resampler was made for
  int inFormat_ = -1;
  int inRate_ = 0;
  std::vector<float> pcm_;
};

class VideoDecoder final : public Decoder {
 public:
  VideoDecoder() : Decoder(Kind::CompressedVideo) {}

  void Flush() override {
    Decoder::Flush();
    last_ = -1;
    step_ = 0;
  }

 protected:
  HRESULT Offer() override {
    output_->format_ = Format{};
    output_->format_.kind = Kind::DecodedVideo;
    output_->format_.width = ctx_->width;
    output_->format_.height = ctx_->height;
    output_->format_.pixelFormat = ctx_->pix_fmt;
    return S_OK;
  }

  void Emit(AVFrame* f) override {
    Data d;
    d.frame = f;
    // A frame without a time (the last of a file with packed B-frames)
    // follows the one before by the step between the two before it.
    if (!FrameTime(f, input_->format_, &d.start)) d.start = last_ >= 0 ? last_ + step_ : 0;
    if (last_ >= 0 && d.start > last_) step_ = d.start - last_;
    last_ = d.start;
    Push(output_, d);
  }

 private:
  REFERENCE_TIME last_ = -1;  // the time of the frame sent last; -1 none since the start or a seek
  REFERENCE_TIME step_ = 0;
};

class ColourConverter final : public Filter {
 public:
  ColourConverter() : Filter(GUID{}) {
    input_ = AddPin(PINDIR_INPUT, L"Input");
    output_ = AddPin(PINDIR_OUTPUT, L"XForm Out");
  }
  ~ColourConverter() override { sws_freeContext(sws_); }

  bool Accepts(Pin* in, const Format& offer) override {
    return in == input_ && offer.kind == Kind::DecodedVideo && offer.width > 0 && offer.height > 0 &&
           offer.width <= kMaxVideoSide && offer.height <= kMaxVideoSide;
  }

  HRESULT OnConnect(Pin*) override {
    output_->format_ = Format{};
    output_->format_.kind = Kind::Rgb24;
    output_->format_.width = input_->format_.width;
    output_->format_.height = input_->format_.height;
    pitch_ = (input_->format_.width * 3 + 3) & ~3;
    image_.assign(size_t(pitch_) * input_->format_.height, 0);
    return S_OK;
  }

  void OnDisconnect(Pin*) override {
    if (output_->peer_) output_->Disconnect();
  }

  void Deliver(Pin*, Data& data) override {
    const AVFrame* f = data.frame;
    int w = output_->format_.width, h = output_->format_.height;
    sws_ = sws_getCachedContext(sws_, f->width, f->height, AVPixelFormat(f->format), w, h, AV_PIX_FMT_BGR24,
                                SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return;
    // Bottom-up: the picture's first row goes to the last row of the image.
    uint8_t* dst[1] = {image_.data() + size_t(pitch_) * (h - 1)};
    int dstStride[1] = {-pitch_};
    sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, dstStride);
    Data d;
    d.bytes = image_.data();
    d.size = image_.size();
    d.start = data.start;
    Push(output_, d);
  }

  void EndOfStream(Pin*) override { PushEnd(output_); }

 private:
  Pin* input_;
  Pin* output_;
  SwsContext* sws_ = nullptr;
  int pitch_ = 0;
  std::vector<uint8_t> image_;
};

}  // namespace

Filter* NewAudioDecoder() { return new AudioDecoder; }
Filter* NewVideoDecoder() { return new VideoDecoder; }
Filter* NewColourConverter() { return new ColourConverter; }

}  // namespace kxp::media
