// FFmpeg's headers, with every function the media layer calls opened on
// first use (lazy_library.h). Include this instead of FFmpeg's own headers.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "lazy_library.h"

// The list below has to follow the FFmpeg includes: placed before them, the macros would rewrite
// the library's own declarations. Each name maps to KXP_FFMPEG of itself, and the preprocessor
// does not expand a macro's name again within its own expansion, so KXP_LAZY receives the plain
// function name.
#define KXP_FFMPEG(name) KXP_LAZY(::kxp::lazy::Group::kFFmpeg, name)
// These macros take no parameters, so they replace the name wherever it stands as a word, also
// where a function is passed as a pointer and not called. An FFmpeg function without a line here
// keeps its ordinary declaration, and a call to it would need the library at link time. Add the
// line together with the first call.
#define av_channel_layout_compare KXP_FFMPEG(av_channel_layout_compare)
#define av_channel_layout_copy KXP_FFMPEG(av_channel_layout_copy)
#define av_channel_layout_uninit KXP_FFMPEG(av_channel_layout_uninit)
#define av_dict_free KXP_FFMPEG(av_dict_free)
#define av_dict_set_int KXP_FFMPEG(av_dict_set_int)
#define av_frame_alloc KXP_FFMPEG(av_frame_alloc)
#define av_frame_free KXP_FFMPEG(av_frame_free)
#define av_frame_unref KXP_FFMPEG(av_frame_unref)
#define av_packet_alloc KXP_FFMPEG(av_packet_alloc)
#define av_packet_free KXP_FFMPEG(av_packet_free)
#define av_packet_unref KXP_FFMPEG(av_packet_unref)
#define av_read_frame KXP_FFMPEG(av_read_frame)
#define av_rescale_q KXP_FFMPEG(av_rescale_q)
#define avcodec_alloc_context3 KXP_FFMPEG(avcodec_alloc_context3)
#define avcodec_find_decoder KXP_FFMPEG(avcodec_find_decoder)
#define avcodec_flush_buffers KXP_FFMPEG(avcodec_flush_buffers)
#define avcodec_free_context KXP_FFMPEG(avcodec_free_context)
#define avcodec_open2 KXP_FFMPEG(avcodec_open2)
#define avcodec_parameters_alloc KXP_FFMPEG(avcodec_parameters_alloc)
#define avcodec_parameters_copy KXP_FFMPEG(avcodec_parameters_copy)
#define avcodec_parameters_free KXP_FFMPEG(avcodec_parameters_free)
#define avcodec_parameters_to_context KXP_FFMPEG(avcodec_parameters_to_context)
#define avcodec_receive_frame KXP_FFMPEG(avcodec_receive_frame)
#define avcodec_send_packet KXP_FFMPEG(avcodec_send_packet)
#define avformat_close_input KXP_FFMPEG(avformat_close_input)
#define avformat_find_stream_info KXP_FFMPEG(avformat_find_stream_info)
#define avformat_open_input KXP_FFMPEG(avformat_open_input)
#define avformat_seek_file KXP_FFMPEG(avformat_seek_file)
#define swr_alloc_set_opts2 KXP_FFMPEG(swr_alloc_set_opts2)
#define swr_convert KXP_FFMPEG(swr_convert)
#define swr_free KXP_FFMPEG(swr_free)
#define swr_get_out_samples KXP_FFMPEG(swr_get_out_samples)
#define swr_init KXP_FFMPEG(swr_init)
#define swr_set_matrix KXP_FFMPEG(swr_set_matrix)
#define sws_freeContext KXP_FFMPEG(sws_freeContext)
#define sws_getCachedContext KXP_FFMPEG(sws_getCachedContext)
// The names stay redefined to the end of every source file that includes this header.
#define sws_scale KXP_FFMPEG(sws_scale)
