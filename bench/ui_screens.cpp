// Does drawing a menu frame through the window framework cost more than its
// pictures? The load screen with ten slot pictures open over the main menu,
// drawn N times through MenuWinMgr::Render, against the fair peer: the same
// textured quads (every picture the frame shows, in the same order, the slot
// list clipped by one viewport) drawn straight through the Direct3D stand-in
// with the states set once a frame. The ratio is the peer's frame time over
// ours (1.0: the framework costs nothing; the goal is at least 0.6), from
// alternating rounds of ten frames a side on one device, each round finished
// by OpenGL before the next (paired_rounds.h).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <d3d8.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include "GameGlobals.h"
#include "GfxImgListBox.h"
#include "GfxPushButton.h"
#include "IOArchive.h"
#include "Image.h"
#include "LoadWindow.h"
#include "MainMenu.h"
#include "MenuWinMgr.h"
#include "paired_rounds.h"
#include "ui_frames.h"
#include "short_round.h"

namespace {

namespace fs = std::filesystem;

// The generated art: $KX_MENU_ART, else the build's own beside bin/.
fs::path ArtFolder() {
  if (const char* art = std::getenv("KX_MENU_ART")) return art;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "menuart";
}

struct Menus : UiDevice {
  fs::path dir, old;
  std::unique_ptr<MenuWinMgr> mgr;
  int loadSlot = -1;

  bool Open() {
    const fs::path art = ArtFolder();
    if (!fs::exists(art / "Gfx")) return false;
    dir = fs::temp_directory_path() / ("kx_bench_ui_screens_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "SavedGames");
    fs::create_directory_symlink(art / "Gfx", dir / "Gfx");
    old = fs::current_path();
    fs::current_path(dir);
    {
      std::unique_ptr<TextFileIOArchive> index(CreateTextFileIOArchive(SlotIndexPath));
      for (int i = 0; i < 10; ++i) {
        char key[16];
        std::snprintf(key, sizeof(key), "Slot%02d", i);
        Section* s = index->root->AddSection(key);
        s->AddInt("LevelNum", i);
        s->AddString("Date", "2004-05-12, 14:30:00");
      }
      index->Write();
    }
    if (!UiDevice::Open()) return false;
    mgr = std::make_unique<MenuWinMgr>();
    new MainMenu(mgr.get(), dev, MainMenuName, 800, 600);
    new LoadWindow(mgr.get(), dev, LoadMenuName, 800, 600, &loadSlot);
    mgr->OpenWindow(MainMenuName);
    mgr->OpenWindow(LoadMenuName);
    return true;
  }
  ~Menus() {
    mgr.reset();
    if (!old.empty()) fs::current_path(old);
    fs::remove_all(dir);
  }

  // What a frame shows: each open screen's background and buttons, bottom
  // screen first; the slot list's items, which the peer draws in one clip.
  void Collect(std::vector<Image*>& pictures, std::vector<Image*>& items) {
    for (auto it = mgr->GetOpenStack().rbegin(); it != mgr->GetOpenStack().rend(); ++it) {
      if ((*it)->GetBackground()) pictures.push_back((*it)->GetBackground());
      for (auto& [name, child] : (*it)->GetChildren()) {
        if (auto* b = dynamic_cast<GfxPushButton*>(child))
          if (Image* image = b->GetStateImage()) pictures.push_back(image);
        if (auto* list = dynamic_cast<GfxImgListBox*>(child))
          for (int i = 0; i < list->Count(); ++i) items.push_back(list->GetItem(i));
      }
    }
  }
};

// A frame of draw() on the device.
template <typename Draw>
void Frame(IDirect3DDevice8* d, Draw draw) {
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
  d->BeginScene();
  draw();
  d->EndScene();
  d->Present(nullptr, nullptr, nullptr, nullptr);
}

void BM_MenuFrame(benchmark::State& state) {
  Menus m;
  if (!m.Open()) {
    state.SkipWithError("no device or no menu art");
    return;
  }
  // One frame through the framework places every picture; the peer then
  // draws the same quads.
  IDirect3DDevice8* d = m.dev;
  Frame(d, [&] { m.mgr->Render(); });
  std::vector<Image*> pictures, items;
  m.Collect(pictures, items);
  D3DVIEWPORT8 full, clip = {52, 142, 396, 316, 0, 1};
  d->GetViewport(&full);
  constexpr int kFramesARound = 10;
  kxp::d3dtest::Counters first{};
  bool warm = false;
  paired::RunRounds(
      state, "load screen over the main menu, peer's frame time over ours", paired::Direction::PeerOverOurs,
      [&] {
        for (int f = 0; f < kFramesARound; ++f) Frame(d, [&] { m.mgr->Render(); });
        glFinish();
      },
      [&] {
        for (int f = 0; f < kFramesARound; ++f)
          Frame(d, [&] {
            SetPeerQuadStates(d);
            for (Image* picture : pictures) DrawPeerQuad(d, picture);
            d->SetViewport(&clip);
            for (Image* item : items) DrawPeerQuad(d, item);
            d->SetViewport(&full);
          });
        glFinish();
      },
      [] {},
      [&] {
        // After the untimed first round of each side nothing is built or sent again.
        if (!warm) first = kxp::d3dtest::GetCounters(d);
        warm = true;
      });
  const auto c = kxp::d3dtest::GetCounters(d);
  if (c.programBuilds != first.programBuilds) state.SkipWithError("programs were built after the first frames");
  if (c.textureUploads != first.textureUploads) state.SkipWithError("textures were uploaded after the first frames");
}
BENCHMARK(BM_MenuFrame)->Iterations(kxbench::Rounds(21))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
