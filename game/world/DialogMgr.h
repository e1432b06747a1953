// Least stand-in for the story-dialog manager: no dialog ever runs. Loading
// and playing story dialogs come with "Game story and saves: saved games and
// slot index, cut-scenes, story dialogs", which replaces this class.
#pragma once

#include <string>

struct IDirect3DDevice8;
class CutSceneMgr;

class DialogMgr {
 public:
  void Init(CutSceneMgr* scenes, IDirect3DDevice8* device) {
    scenes_ = scenes;
    device_ = device;
  }
  // Whether a dialog has a current page: never here.
  bool IsRunning() const { return false; }
  // False: no dialog of that name is known.
  bool StartDialog(const std::string& name) {
    (void)name;
    return false;
  }
  void NextPage() {}
  void Update(float frameTime) { (void)frameTime; }

 private:
  CutSceneMgr* scenes_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
};
