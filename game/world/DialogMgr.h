// Least stand-in for the story-dialog manager: it knows dialogs by name only
// (Known); starting one holds it as the current dialog until its page is
// turned, and nothing is shown. Loading and playing story dialogs come with
// "Game story and saves: saved games and slot index, cut-scenes, story
// dialogs", which replaces this class.
#pragma once

#include <set>
#include <string>

struct IDirect3DDevice8;
class CutSceneMgr;

class DialogMgr {
 public:
  void Init(CutSceneMgr* scenes, IDirect3DDevice8* device) {
    scenes_ = scenes;
    device_ = device;
  }
  // Whether a dialog has a current page.
  bool IsRunning() const { return !current_.empty(); }
  // False, with nothing started, for a dialog it does not know.
  bool StartDialog(const std::string& name) {
    if (!Known.count(name)) return false;
    current_ = name;
    return true;
  }
  // The one page turns and the dialog ends.
  void NextPage() { current_.clear(); }
  void Update(float frameTime) { (void)frameTime; }

  std::set<std::string> Known;  // the dialogs it can start

 private:
  CutSceneMgr* scenes_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  std::string current_;
};
