// libcdio's headers, with every function and setting the CD drive uses
// opened on first use (media/lazy_library.h). Include this instead of
// libcdio's own headers.
#pragma once

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include "media/lazy_library.h"

#define KXP_CDIO(name) KXP_LAZY(::kxp::lazy::Group::kCdio, name)
#define cdio_destroy KXP_CDIO(cdio_destroy)
#define cdio_get_first_track_num KXP_CDIO(cdio_get_first_track_num)
#define cdio_get_num_tracks KXP_CDIO(cdio_get_num_tracks)
#define cdio_get_track_format KXP_CDIO(cdio_get_track_format)
#define cdio_get_track_lsn KXP_CDIO(cdio_get_track_lsn)
#define cdio_get_track_sec_count KXP_CDIO(cdio_get_track_sec_count)
#define cdio_open KXP_CDIO(cdio_open)
#define cdio_read_audio_sectors KXP_CDIO(cdio_read_audio_sectors)
// A variable: the pointer found is dereferenced.
#define cdio_loglevel_default (*KXP_CDIO(cdio_loglevel_default))
