// The story-dialog player: the dialogs of the current story file by name,
// and the one that plays, page by page: a portrait, a picture of text
// scrolling up through a frame, a voice and a cut-scene, with fades to black
// before the first page and after the last.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "NoCaseLess.h"
#include "StoryDialog.h"

struct IDirect3DDevice8;
class CFader;
class CutSceneMgr;
class GfxScrollableImage;
class Image;

class DialogMgr {
 public:
  static constexpr int kTicksPerSecond = 60;
  static constexpr float kDefaultScrollSpeed = 10.0f;
  static constexpr int kVoiceVolume = 63;

  DialogMgr() = default;
  virtual ~DialogMgr();
  DialogMgr(const DialogMgr&) = delete;
  DialogMgr& operator=(const DialogMgr&) = delete;

  void Init(CutSceneMgr* scenes, IDirect3DDevice8* device) {
    scenes_ = scenes;
    device_ = device;
  }
  void SetLanguage(const std::string& language) { language_ = language; }
  const std::string& GetLanguage() const { return language_; }

  // Deletes every dialog; nothing runs any more and the page's pictures go.
  // The cut-scene, the voice and a fade are left as they are.
  void Clear();
  // Clear, then one dialog per root section in key order (a name already
  // there in any letter case is skipped). False when the file cannot be
  // read; the manager is then empty.
  bool Load(const std::string& path, bool packed);

  // Starts the named dialog at its first page (after a fade to black with
  // PreFade), replacing one that runs. False for a name not loaded or a
  // dialog without pages.
  bool StartDialog(const std::string& name);
  // Shows the page of the running dialog; null stops the dialog.
  void ShowPage(DialogPage* page);
  // The next page; after the last the dialog ends (after a fade with PostFade).
  // Nothing while a fade runs.
  void NextPage();
  // One frame: the fade, the page's time, its cut-scene, the text's scroll,
  // the voice, the page's own turn and the drawing. `onBlack`: the caller
  // has just cleared the screen to black, where a fade to black has nothing
  // to darken; its steps are counted but not drawn.
  void Update(float frameTime, bool onBlack = false);
  // False when no dialog runs. Gives the camera back, stops the cut-scene and
  // the voice, and releases the page's pictures.
  bool StopDialog();

  bool IsRunning() const { return running_ != nullptr; }
  StoryDialog* GetRunningDialog() const { return running_; }
  StoryDialog* FindDialog(const std::string& name) const;
  std::size_t GetDialogCount() const { return dialogs_.size(); }
  Image* GetPortrait() const { return portrait_; }
  GfxScrollableImage* GetTextWindow() const { return textWindow_; }
  CFader* GetFader() const { return fader_; }
  bool IsVoicePlaying() const { return voicePlaying_; }
  float GetPageTime() const { return pageTime_; }

  // The path of a page's file of the kind's folder ("Portraits", "Text",
  // "Voices") under the dialogs folder and the language.
  std::string PagePath(const std::string& kindFolder, const std::string& file) const;

 private:
  void ReleasePictures();
  void StartFade();
  bool VoiceStillPlays() const;

  CutSceneMgr* scenes_ = nullptr;   // the router's; not owned
  IDirect3DDevice8* device_ = nullptr;
  std::map<std::string, std::unique_ptr<StoryDialog>, NoCaseLess> dialogs_;
  StoryDialog* running_ = nullptr;
  float pageTime_ = 0;     // frame time since the page was shown
  float minPageTime_ = 0;  // the page's minTime x 60
  std::string language_ = "English";
  Image* portrait_ = nullptr;                 // one reference held
  GfxScrollableImage* textWindow_ = nullptr;  // owned
  CFader* fader_ = nullptr;                   // owned
  bool voicePlaying_ = false;  // the page's voice was started
  bool restoreCamera_ = false; // the dialog gives the world camera back itself
  float lastScrollTime_ = 0;   // seconds of the wall clock at the last scroll step
};
