// The audio mixer: one device, a speaker destination with the wave-output
// and compact-disc sources, each with a volume control 0..65535.
#include <cstring>
#include <mutex>

#include "../sound/audio_core.h"
#include "mci_internal.h"

namespace kxp::mci {
namespace {

// Answers the Windows mixer calls from a fixed table of lines and a small set of stored volumes.
// The query calls look a line up in kLines and describe it or its single volume control. The
// detail calls read or write the value under that control's id, and a change to the CD control is
// passed on to the open CD devices, which fetch the new gain through CompactDiscGain. Only device
// 0 exists, and only while the audio core can be opened.
constexpr DWORD kMaxVolume = 65535;

struct Line {
  DWORD id;
  DWORD componentType;
  DWORD source;  // index among the destination's sources; -1 for the destination
  const char* shortName;
  const char* name;
  // Also the index of this line's value in Volumes.
  DWORD controlId;
};

// The destination first, then its sources.
constexpr Line kLines[] = {
    {0xFFFF0000, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, DWORD(-1), "Speakers", "Speakers", 1},
    {0x00000000, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, "Wave", "Wave Output", 2},
    {0x00000001, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 1, "CD", "CD Audio", 3},
};
// Must match the CD line's controlId in kLines. CheckDetails also uses it as the highest valid id.
constexpr DWORD kCdControl = 3;

struct Volumes {
  std::mutex lock;
  // Ids run from 1 to 3, so four entries let an id index the array directly.
  DWORD value[4] = {kMaxVolume, kMaxVolume, kMaxVolume, kMaxVolume};  // by control id
};

Volumes& TheVolumes() {
  static Volumes* v = new Volumes;
  return *v;
}

bool ValidMixer(HMIXEROBJ mixer, DWORD flags) {
  // The top four bits tell what kind of object `mixer` is, and only a device index is accepted,
  // not an open mixer handle. The lower bits carry the query kind and are left to the caller.
  return (flags & 0xF0000000) == MIXER_OBJECTF_MIXER && reinterpret_cast<UINT_PTR>(mixer) == 0 &&
         mixerGetNumDevs() > 0;
}

void Copy(char* to, size_t capacity, const char* from) {
  // strncpy writes no terminator when the text fills the space, hence the explicit zero after it.
  std::strncpy(to, from, capacity - 1);
  to[capacity - 1] = 0;
}

void Describe(const Line& l, MIXERLINEA* out) {
  // Saved because the memset wipes the caller's structure, including its size.
  DWORD size = out->cbStruct;
  std::memset(out, 0, sizeof(*out));
  out->cbStruct = size;
  out->dwDestination = 0;
  out->dwSource = l.source == DWORD(-1) ? 0 : l.source;
  out->dwLineID = l.id;
  out->fdwLine = MIXERLINE_LINEF_ACTIVE | (l.source == DWORD(-1) ? 0 : MIXERLINE_LINEF_SOURCE);
  out->dwComponentType = l.componentType;
  out->cChannels = 2;
  // The destination reports its two sources as connections; this count must follow kLines.
  out->cConnections = l.source == DWORD(-1) ? 2 : 0;
  out->cControls = 1;
  Copy(out->szShortName, sizeof(out->szShortName), l.shortName);
  Copy(out->szName, sizeof(out->szName), l.name);
}

void DescribeVolume(const Line& l, MIXERCONTROLA* out) {
  std::memset(out, 0, sizeof(*out));
  out->cbStruct = sizeof(*out);
  out->dwControlID = l.controlId;
  out->dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  out->Bounds.dwMinimum = 0;
  out->Bounds.dwMaximum = kMaxVolume;
  // Counts both ends: 0 to 65535 makes 65536 steps.
  out->Metrics.cSteps = kMaxVolume + 1;
  Copy(out->szShortName, sizeof(out->szShortName), "Volume");
  Copy(out->szName, sizeof(out->szName), "Volume");
}

// The checks a control's value passes before it is read or set.
UINT CheckDetails(HMIXEROBJ mixer, const MIXERCONTROLDETAILS* details, DWORD flags) {
  if (!ValidMixer(mixer, flags)) return MMSYSERR_BADDEVICEID;
  if (!details || !details->paDetails || details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) ||
      details->cChannels < 1)
    return MMSYSERR_INVALPARAM;
  if (details->dwControlID < 1 || details->dwControlID > kCdControl) return MIXERR_INVALCONTROL;
  return MMSYSERR_NOERROR;
}

const Line* LineById(DWORD id) {
  for (const Line& l : kLines) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

}  // namespace

float CompactDiscGain() {
  std::lock_guard<std::mutex> g(TheVolumes().lock);
  // Full volume gives 1.0, and 13107 gives 0.2.
  return float(TheVolumes().value[kCdControl]) / float(kMaxVolume);
}

}  // namespace kxp::mci

extern "C" {

UINT WINAPI mixerGetNumDevs(void) { return kxp::audio::Open() ? 1 : 0; }

UINT WINAPI mixerGetDevCapsA(UINT_PTR device, LPMIXERCAPSA caps, UINT size) {
  // Without audio the count is 0, so every index is refused.
  if (device >= mixerGetNumDevs()) return MMSYSERR_BADDEVICEID;
  if (!caps || size < sizeof(MIXERCAPSA)) return MMSYSERR_INVALPARAM;
  std::memset(caps, 0, sizeof(*caps));
  kxp::mci::Copy(caps->szPname, sizeof(caps->szPname), "Mixer");
  caps->cDestinations = 1;
  return MMSYSERR_NOERROR;
}

UINT WINAPI mixerGetLineInfoA(HMIXEROBJ mixer, LPMIXERLINEA line, DWORD flags) {
  using namespace kxp::mci;
  if (!ValidMixer(mixer, flags)) return MMSYSERR_BADDEVICEID;
  if (!line || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  const Line* found = nullptr;
  switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
      if (line->dwDestination == 0) found = &kLines[0];
      break;
    case MIXER_GETLINEINFOF_SOURCE:
      // Sources follow the destination in kLines, so source 1 is entry 2, the CD. The limit of 2
      // keeps the index inside the table.
      if (line->dwDestination == 0 && line->dwSource < 2) found = &kLines[1 + line->dwSource];
      break;
    case MIXER_GETLINEINFOF_LINEID: found = LineById(line->dwLineID); break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
      for (const Line& l : kLines) {
        if (l.componentType == line->dwComponentType) found = &l;
      }
      break;
    default: return MMSYSERR_INVALFLAG;
  }
  if (!found) return MIXERR_INVALLINE;
  Describe(*found, line);
  return MMSYSERR_NOERROR;
}

UINT WINAPI mixerGetLineControlsA(HMIXEROBJ mixer, LPMIXERLINECONTROLSA controls, DWORD flags) {
  using namespace kxp::mci;
  if (!ValidMixer(mixer, flags)) return MMSYSERR_BADDEVICEID;
  if (!controls || !controls->pamxctrl || controls->cbmxctrl < sizeof(MIXERCONTROLA) || controls->cControls < 1)
    return MMSYSERR_INVALPARAM;
  const Line* found = nullptr;
  switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL:
    case MIXER_GETLINECONTROLSF_ONEBYTYPE:
      found = LineById(controls->dwLineID);
      if (!found) return MIXERR_INVALLINE;
      // Volume is the only control type a line has, so asking for another type finds nothing.
      if ((flags & MIXER_GETLINECONTROLSF_QUERYMASK) == MIXER_GETLINECONTROLSF_ONEBYTYPE &&
          controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
        return MIXERR_INVALCONTROL;
      break;
    case MIXER_GETLINECONTROLSF_ONEBYID:
      for (const Line& l : kLines) {
        if (l.controlId == controls->dwControlID) found = &l;
      }
      if (!found) return MIXERR_INVALCONTROL;
      // A caller asking by control id may not know the line, so it is written back.
      controls->dwLineID = found->id;
      break;
    default: return MMSYSERR_INVALFLAG;
  }
  // Each line has one control, so asking for all of them also fills a single entry.
  DescribeVolume(*found, controls->pamxctrl);
  return MMSYSERR_NOERROR;
}

UINT WINAPI mixerSetControlDetails(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags) {
  using namespace kxp::mci;
  if (UINT error = CheckDetails(mixer, details, flags)) return error;
  // One value for every channel (channels are set alike here).
  DWORD value = static_cast<const MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue;
  // Refusing larger values keeps CompactDiscGain within 0 to 1.
  if (value > kMaxVolume) return MIXERR_INVALVALUE;
  {
    std::lock_guard<std::mutex> g(TheVolumes().lock);
    TheVolumes().value[details->dwControlID] = value;
  }
  // Called after the volume lock is released: the devices call CompactDiscGain, which takes the
  // same non-recursive lock and would deadlock.
  if (details->dwControlID == kCdControl) CompactDiscGainChanged();
  return MMSYSERR_NOERROR;
}

UINT WINAPI mixerGetControlDetailsA(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags) {
  using namespace kxp::mci;
  if (UINT error = CheckDetails(mixer, details, flags)) return error;
  std::lock_guard<std::mutex> g(TheVolumes().lock);
  // Every requested channel receives the one stored value, so the caller's array needs cChannels
  // entries.
  for (DWORD c = 0; c < details->cChannels; ++c)
    static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)[c].dwValue = TheVolumes().value[details->dwControlID];
  return MMSYSERR_NOERROR;
}

}  // extern "C"
