// Movies into textures: a filter graph per movie ends in the movie's texture
// renderer; the caller polls each movie once a frame to learn whether it
// still plays and to loop it.
#include <cstdlib>
#include <cstring>

#include <d3d8.h>

#include "KX_ComInternal.h"
#include "KX_LogInternal.h"
#include "KX_MovieInternal.h"
#include "objbase.h"
#include "windows.h"

namespace {

// Plays a movie file into a texture through a DirectShow filter graph: source, any filters the
// graph inserts, then the texture renderer and optionally a sound renderer. KX_InitializeMovie
// makes the player active, builds and starts the graph and copies the texture data into the
// handle; KX_UpdateMovie then polls for the end, and KX_FreeMovie takes everything down. The
// active player is shared with the streaming threads, so it is read and changed here under
// KX_MovieLock.
constexpr int kMaxWideName = 260;

// The first pin of a filter with the direction, not connected when asked.
IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION wanted, bool unconnectedOnly) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins))) return nullptr;
  IPin* found = nullptr;
  IPin* pin = nullptr;
  while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION dir;
    IPin* peer = nullptr;
    bool free = true;
    // ConnectedTo succeeds just for a connected pin and hands back a referenced peer, which is
    // released at once because only the answer matters.
    if (unconnectedOnly && SUCCEEDED(pin->ConnectedTo(&peer))) {
      peer->Release();
      free = false;
    }
    if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == wanted && free)
      found = pin;
    else
      pin->Release();
  }
  pins->Release();
  return found;
}

// Connects the sound stream: the first free output of the filter right
// after the source (the splitter) to the sound renderer's input.
bool ConnectSound(IGraphBuilder* graph, IPin* sourceOutput, IBaseFilter* sound) {
  IPin* soundIn = FirstPin(sound, PINDIR_INPUT, false);
  IPin* next = nullptr;
  bool ok = false;
  if (soundIn && SUCCEEDED(sourceOutput->ConnectedTo(&next))) {
    PIN_INFO info{};
    if (SUCCEEDED(next->QueryPinInfo(&info))) {
      if (IPin* stream = FirstPin(info.pFilter, PINDIR_OUTPUT, true)) {
        ok = SUCCEEDED(graph->Connect(stream, soundIn));
        stream->Release();
      }
      // QueryPinInfo adds a reference to the filter it reports, which is given back here.
      info.pFilter->Release();
    }
    next->Release();
  }
  if (soundIn) soundIn->Release();
  return ok;
}

// Builds and runs the graph of the active player. False when a step failed.
bool BuildGraph(KX_MoviePlayer* p) {
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&p->Graph))))
    return false;
  HRESULT hr = S_OK;
  auto* renderer = new MovieTextureRenderer(&hr);
  if (FAILED(hr) || FAILED(p->Graph->AddFilter(renderer, L"TEXTURERENDERER"))) {
    renderer->Release();
    return false;
  }
  IBaseFilter* sound = nullptr;
  if (p->WithSound) {
    // The result is not tested because sound stays null when no sound renderer can be made, and
    // the movie then plays silently. Once there is one, failing to connect it makes the build
    // fail.
    CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&sound));
    if (sound && FAILED(p->Graph->AddFilter(sound, L"SOUNDRENDERER"))) {
      sound->Release();
      renderer->Release();
      return false;
    }
  }
  WCHAR wide[kMaxWideName];
  IBaseFilter* source = nullptr;
  IPin* in = nullptr;
  IPin* out = nullptr;
  // The steps run in order and stop at the first failure, leaving the later pointers null for the
  // releases below. The control, position and event interfaces are fetched before Run, so a
  // running movie can be polled and looped. The file name has at most 127 characters and fits the
  // wide buffer.
  bool ok = MultiByteToWideChar(CP_ACP, 0, p->FileName, -1, wide, kMaxWideName) > 0 &&
            SUCCEEDED(p->Graph->AddSourceFilter(wide, L"SOURCE", &source)) &&
            SUCCEEDED(renderer->FindPin(L"In", &in)) && SUCCEEDED(source->FindPin(L"Output", &out)) &&
            SUCCEEDED(p->Graph->Connect(out, in)) && (!sound || ConnectSound(p->Graph, out, sound)) &&
            SUCCEEDED(p->Graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&p->MediaControl))) &&
            SUCCEEDED(p->Graph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&p->MediaPosition))) &&
            SUCCEEDED(p->Graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&p->MediaEvent))) &&
            SUCCEEDED(p->MediaControl->Run());
  // The graph holds its own references to the filters added to it, so the local ones can go
  // whether or not the build succeeded.
  if (out) out->Release();
  if (in) in->Release();
  if (source) source->Release();
  if (sound) sound->Release();
  renderer->Release();
  return ok;
}

}  // namespace

// Returns null only when memory runs out. A movie that cannot be played still gives a handle, with
// its player marked as not playing, and that handle must go to KX_FreeMovie as well.
KX_Movie* KX_InitializeMovie(const char* fileName, int32_t withSound, int32_t loop) {
  auto* movie = static_cast<KX_Movie*>(std::calloc(1, sizeof(KX_Movie)));
  auto* player = static_cast<KX_MoviePlayer*>(std::calloc(1, sizeof(KX_MoviePlayer)));
  if (!movie || !player) {
    std::free(movie);
    std::free(player);
    return nullptr;
  }
  // Copies at most 127 characters; the zeroed memory supplies the terminator, so a longer name is
  // cut. A null name becomes an empty one.
  std::strncpy(player->FileName, fileName ? fileName : "", sizeof(player->FileName) - 1);
  player->WithSound = withSound;
  player->Loop = loop;
  player->Playing = 1;
  {
    std::lock_guard<std::mutex> g(KX_MovieLock());
    // Set before the graph is built because the texture renderer is created without being told its
    // player. The lock is held just for the assignment, not during the build.
    KX_ActiveMoviePlayer() = player;
  }
  movie->Player = player;
  if (!BuildGraph(player)) {
    KX_LOG("Movie %s cannot be played", player->FileName);
    player->Playing = 0;
    return movie;
  }
  movie->Texture = player->Texture;
  movie->VideoWidth = player->VideoWidth;
  movie->VideoHeight = player->VideoHeight;
  movie->TextureWidth = player->TextureWidth;
  movie->TextureHeight = player->TextureHeight;
  return movie;
}

int32_t KX_UpdateMovie(KX_Movie* movie) {
  if (!movie) return 0;
  KX_MoviePlayer* p = movie->Player;
  if (p->Playing && p->MediaEvent) {
    long code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    // The timeout of 0 makes this return at once when no event waits, so polling does not hold up
    // the frame. One call handles at most one event, and others wait for the next call.
    if (p->MediaEvent->GetEvent(&code, &param1, &param2, 0) == S_OK) {
      if (code == EC_COMPLETE) {
        // A looping movie is moved back to its start and still counts as playing; without looping,
        // the end clears the flag, and later calls no longer ask for events.
        if (p->Loop && p->MediaPosition)
          p->MediaPosition->put_CurrentPosition(0.0);
        else if (!p->Loop)
          p->Playing = 0;
      }
      // Each event that was fetched must have its parameters freed, whatever its code.
      p->MediaEvent->FreeEventParams(code, param1, param2);
    }
  }
  movie->Playing = p->Playing;
  return p->Playing;
}

void KX_FreeMovie(KX_Movie* movie) {
  if (!movie) return;
  KX_MoviePlayer* p = movie->Player;
  // The graph is stopped before its interfaces are released, so that it no longer delivers
  // pictures while it is taken apart.
  if (p->Graph && p->MediaControl) p->MediaControl->Stop();
  KX_ReleaseAndClear(p->MediaControl);
  KX_ReleaseAndClear(p->MediaEvent);
  KX_ReleaseAndClear(p->MediaPosition);
  KX_ReleaseAndClear(p->Graph);
  {
    // Another movie's streaming thread may be copying into this player.
    std::lock_guard<std::mutex> g(KX_MovieLock());
    // Clears the shared pointer before the player is freed, so that no streaming thread finds it
    // there afterwards. Another movie that is active stays active.
    if (KX_ActiveMoviePlayer() == p) KX_ActiveMoviePlayer() = nullptr;
    KX_ReleaseAndClear(p->DeviceTexture);
  }
  std::free(p);
  std::free(movie);
}

// Null leaves no player active. The lock keeps the switch from falling into a copy that a
// streaming thread is making.
void KX_SetActiveMovie(KX_Movie* movie) {
  std::lock_guard<std::mutex> g(KX_MovieLock());
  KX_ActiveMoviePlayer() = movie ? movie->Player : nullptr;
}
