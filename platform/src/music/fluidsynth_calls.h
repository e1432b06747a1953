// FluidSynth's header, with every function the music layer calls opened on
// first use (media/lazy_library.h). Include this instead of <fluidsynth.h>.
#pragma once

#include <fluidsynth.h>

#include "media/lazy_library.h"

// Reroutes plain FluidSynth calls through KXP_LAZY, so code that includes this header keeps the
// library's own spelling at each call. The real header has to come first, because these macros
// would otherwise rewrite the names in its declarations. A newly used FluidSynth function needs
// its own line here, or its calls bypass KXP_LAZY.
#define KXP_FLUIDSYNTH(name) KXP_LAZY(::kxp::lazy::Group::kFluidSynth, name)
// A macro's own name is not expanded again within its expansion, so the inner name still means the
// real function. Without parameters, the macro also applies where the name is used without a call.
#define delete_fluid_player KXP_FLUIDSYNTH(delete_fluid_player)
#define delete_fluid_settings KXP_FLUIDSYNTH(delete_fluid_settings)
#define delete_fluid_synth KXP_FLUIDSYNTH(delete_fluid_synth)
#define fluid_player_add_mem KXP_FLUIDSYNTH(fluid_player_add_mem)
#define fluid_player_get_current_tick KXP_FLUIDSYNTH(fluid_player_get_current_tick)
#define fluid_player_get_status KXP_FLUIDSYNTH(fluid_player_get_status)
#define fluid_player_get_total_ticks KXP_FLUIDSYNTH(fluid_player_get_total_ticks)
#define fluid_player_play KXP_FLUIDSYNTH(fluid_player_play)
#define fluid_player_set_loop KXP_FLUIDSYNTH(fluid_player_set_loop)
#define fluid_player_stop KXP_FLUIDSYNTH(fluid_player_stop)
#define fluid_set_log_function KXP_FLUIDSYNTH(fluid_set_log_function)
#define fluid_settings_setint KXP_FLUIDSYNTH(fluid_settings_setint)
#define fluid_settings_setnum KXP_FLUIDSYNTH(fluid_settings_setnum)
#define fluid_settings_setstr KXP_FLUIDSYNTH(fluid_settings_setstr)
#define fluid_synth_all_sounds_off KXP_FLUIDSYNTH(fluid_synth_all_sounds_off)
#define fluid_synth_get_active_voice_count KXP_FLUIDSYNTH(fluid_synth_get_active_voice_count)
#define fluid_synth_sfload KXP_FLUIDSYNTH(fluid_synth_sfload)
#define fluid_synth_write_float KXP_FLUIDSYNTH(fluid_synth_write_float)
#define new_fluid_player KXP_FLUIDSYNTH(new_fluid_player)
#define new_fluid_settings KXP_FLUIDSYNTH(new_fluid_settings)
#define new_fluid_synth KXP_FLUIDSYNTH(new_fluid_synth)
