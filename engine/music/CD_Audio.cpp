// CD audio: tracks played from their start to their end through the "cdaudio"
// MCI device, with a completion notice to the engine window; the volume goes
// to the mixer's compact-disc line.
#include "CD_Audio.h"

#include <cstring>

#include "KX_Globals.h"

CD_GlobalsRecord CD_Globals;

namespace {

constexpr MCIDEVICEID kNoDevice = MCIDEVICEID(-1);
constexpr DWORD kFullVolume = 65535;

MCIDEVICEID Device() { return CD_Globals.Open.wDeviceID; }

// An MCI status item (of a track when track is not 0) into Status.dwReturn.
MCIERROR QueryStatus(DWORD item, DWORD track) {
  CD_Globals.Status.dwItem = item;
  CD_Globals.Status.dwTrack = track;
  DWORD flags = MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0);
  return mciSendCommandA(Device(), MCI_STATUS, flags, DWORD_PTR(&CD_Globals.Status));
}

// The line of a component type and its volume control, on mixer `index`.
bool FindLine(UINT index, DWORD componentType, MIXERLINEA& line, MIXERCONTROLA& control) {
  HMIXEROBJ mixer = reinterpret_cast<HMIXEROBJ>(UINT_PTR(index));
  std::memset(&line, 0, sizeof(line));
  line.cbStruct = sizeof(line);
  line.dwComponentType = componentType;
  if (mixerGetLineInfoA(mixer, &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
    return false;
  MIXERLINECONTROLSA controls = {};
  controls.cbStruct = sizeof(controls);
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(control);
  controls.pamxctrl = &control;
  return mixerGetLineControlsA(mixer, &controls, MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
         MMSYSERR_NOERROR;
}

// Takes the first mixer with a wave-output line and its volume control, then
// its compact-disc line. True when a mixer was taken.
bool FindMixer() {
  CD_GlobalsRecord& g = CD_Globals;
  g.MixerIndex = -1;
  g.CDLineFound = 0;
  UINT count = mixerGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    MIXERCAPSA caps = {};
    MIXERLINEA wave;
    MIXERCONTROLA volume;
    if (mixerGetDevCapsA(i, &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
    if (!FindLine(i, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, wave, volume)) continue;
    g.MixerIndex = int32_t(i);
    g.MixerCaps = caps;
    g.WaveLine = wave;
    g.WaveVolume = volume;
    if (FindLine(i, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, g.CDLine, g.CDVolume)) g.CDLineFound = 1;
    return true;
  }
  return false;
}

int32_t SetCDLineVolume(int64_t value) {
  CD_GlobalsRecord& g = CD_Globals;
  if (g.MixerIndex < 0 || !g.CDLineFound || value < 0 || value > kFullVolume) return 0;
  MIXERCONTROLDETAILS_UNSIGNED level = {DWORD(value)};
  MIXERCONTROLDETAILS details = {};
  details.cbStruct = sizeof(details);
  details.dwControlID = g.CDVolume.dwControlID;
  details.cChannels = 1;  // one value for every channel
  details.cbDetails = sizeof(level);
  details.paDetails = &level;
  HMIXEROBJ mixer = reinterpret_cast<HMIXEROBJ>(UINT_PTR(g.MixerIndex));
  return mixerSetControlDetails(mixer, &details, MIXER_OBJECTF_MIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
                 MMSYSERR_NOERROR
             ? 1
             : 0;
}

}  // namespace

CD_GlobalsRecord* KX_GetCDGlobals(void) { return &CD_Globals; }

int32_t CD_Initialize(void) {
  CD_GlobalsRecord& g = CD_Globals;
  g.Initialised = 0;
  g.Tracks = 0;
  g.CurrentTrack = 0;
  g.Open.wDeviceID = kNoDevice;
  CD_Open(&g.Open.wDeviceID);
  g.Tracks = QueryStatus(MCI_STATUS_NUMBER_OF_TRACKS, 0) == 0 ? int32_t(g.Status.dwReturn) : 0;
  g.Volume = 1.0f;
  FindMixer();
  int32_t result = SetCDLineVolume(kFullVolume);
  g.Initialised = 1;
  return result;
}

MCIERROR CD_Open(MCIDEVICEID* deviceIdOut) {
  CD_GlobalsRecord& g = CD_Globals;
  *deviceIdOut = 0;
  g.Open.lpstrDeviceType = "cdaudio";
  MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_WAIT, DWORD_PTR(&g.Open));
  if (error) return error;
  MCIDEVICEID id = g.Open.wDeviceID;
  g.Set.dwTimeFormat = MCI_FORMAT_TMSF;
  error = mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, DWORD_PTR(&g.Set));
  if (error) {
    mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0);
    return error;
  }
  *deviceIdOut = id;
  return 0;
}

int32_t CD_Play(int32_t track) {
  CD_GlobalsRecord& g = CD_Globals;
  CD_Stop();
  if (track < 1 || QueryStatus(MCI_CDA_STATUS_TYPE_TRACK, DWORD(track)) != 0 ||
      g.Status.dwReturn != MCI_CDA_TRACK_AUDIO)
    return 0;
  if (QueryStatus(MCI_STATUS_POSITION, DWORD(track)) != 0) return 0;
  const DWORD start = DWORD(g.Status.dwReturn);
  if (QueryStatus(MCI_STATUS_LENGTH, DWORD(track)) != 0) return 0;
  const DWORD length = DWORD(g.Status.dwReturn);
  g.Play.dwCallback = DWORD_PTR(KX_Globals.GameWindow);
  g.Play.dwFrom = start;
  g.Play.dwTo = start + (length << 8);  // the track byte stays; minutes, seconds, frames become the length
  // A play the device refused is not reported as playing.
  if (mciSendCommandA(Device(), MCI_PLAY, MCI_FROM | MCI_TO | MCI_NOTIFY, DWORD_PTR(&g.Play)) != 0) return 0;
  g.CurrentTrack = track;
  g.Playing = 1;
  return 1;
}

MCIERROR CD_Stop(void) {
  MCI_GENERIC_PARMS parms = {};
  MCIERROR result = mciSendCommandA(Device(), MCI_STOP, MCI_WAIT, DWORD_PTR(&parms));
  CD_Globals.Playing = 0;
  return result;
}

int32_t CD_Next(void) {
  const int32_t next = CD_Globals.CurrentTrack + 1;
  return next <= CD_Globals.Tracks ? CD_Play(next) : 0;
}

int32_t CD_Previous(void) {
  const int32_t previous = CD_Globals.CurrentTrack - 1;
  return previous >= 1 ? CD_Play(previous) : 0;
}

int32_t CD_SetVolume(float volume) {
  CD_Globals.Volume = volume;
  return SetCDLineVolume(int64_t(volume * float(kFullVolume)));
}

void CD_Close(void) {
  if (Device() == kNoDevice) return;
  CD_Stop();
  MCI_GENERIC_PARMS parms = {};
  mciSendCommandA(Device(), MCI_CLOSE, MCI_WAIT, DWORD_PTR(&parms));
}
