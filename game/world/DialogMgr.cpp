#include "DialogMgr.h"

#include <windows.h>

#include <dshow.h>

#include "CFader.h"
#include "CutSceneMgr.h"
#include "GameGlobals.h"
#include "GameInput.h"
#include "GameMath.h"
#include "GfxScrollableImage.h"
#include "IOArchive.h"
#include "Image.h"
#include "KX_MP3.h"

namespace {

constexpr float kPortraitDepth = 0.5f;
constexpr float kSecondsPerTick = 0.001f;
// The frames in the 800 x 600 layout.
struct FrameLayout {
  int x, y, width, height, insetX, insetY;
  const char* picture;
};
constexpr FrameLayout kLargeFrame = {0, 0, 800, 600, 65, 70, "DlgFrameLarge.png"};
constexpr FrameLayout kSmallFrame = {144, 32, 512, 128, 56, 8, "DlgFrameSmall.tga"};
constexpr float kLayoutScaleX = 0.00125f;  // 1 / 800
constexpr float kLayoutScaleY = 1.0f / 600;

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

float WallSeconds() { return static_cast<float>(GetTickCount()) * kSecondsPerTick; }

}  // namespace

DialogMgr::~DialogMgr() {
  ReleasePictures();
  delete fader_;
}

std::string DialogMgr::PagePath(const std::string& kindFolder, const std::string& file) const {
  return DialogsFolder + "\\" + language_ + "\\" + kindFolder + "\\" + file;
}

// --- Dialogs ---

void DialogMgr::Clear() {
  dialogs_.clear();
  running_ = nullptr;
  pageTime_ = minPageTime_ = 0;
  voicePlaying_ = false;
  restoreCamera_ = false;
  ReleasePictures();
}

bool DialogMgr::Load(const std::string& path, bool packed) {
  Clear();
  // An unreadable story file leaves the manager empty.
  const std::unique_ptr<IOArchive> archive = ReadStoryArchive(path, packed);
  if (!archive) return false;
  for (const auto& [key, value] : archive->root->Values()) {
    const std::string name(key);
    const Section* section = value.AsSection();
    if (!section || dialogs_.count(name)) continue;
    auto dialog = std::make_unique<StoryDialog>(name);
    dialog->Load(section);
    dialogs_.emplace(name, std::move(dialog));
  }
  return true;
}

StoryDialog* DialogMgr::FindDialog(const std::string& name) const {
  auto it = dialogs_.find(name);
  return it == dialogs_.end() ? nullptr : it->second.get();
}

// --- Playing ---

bool DialogMgr::StartDialog(const std::string& name) {
  StoryDialog* dialog = FindDialog(name);
  if (!dialog || dialog->GetPageCount() == 0) return false;
  dialog->currentPage = 0;
  running_ = dialog;
  if (dialog->PreFade) {
    // The first page waits for the fade.
    StartFade();
  } else {
    ShowPage(dialog->GetPage(0));
  }
  return true;
}

void DialogMgr::StartFade() {
  delete fader_;
  fader_ = new CFader(device_);
  fader_->Init();
  fader_->Start(CFader::kFadeOut);
}

void DialogMgr::ReleasePictures() {
  if (portrait_) portrait_->Release();
  portrait_ = nullptr;
  delete textWindow_;
  textWindow_ = nullptr;
}

void DialogMgr::ShowPage(DialogPage* page) {
  if (!page || !running_) {
    StopDialog();
    return;
  }
  ReleasePictures();
  pageTime_ = 0;
  minPageTime_ = page->minTime * static_cast<float>(kTicksPerSecond);

  // With PostFade or KeepCamera the scene leaves its camera and the dialog
  // gives the world's back when it stops.
  restoreCamera_ = running_->PostFade || running_->KeepCamera;
  if (scenes_) scenes_->Play(page->animName, !restoreCamera_);

  portrait_ = Image::CreateFromFile(device_, PagePath(PortraitsFolder, page->imageFile), 0, 0, kPortraitDepth, 0, 0);

  const std::string textPath = PagePath(TextFolder, page->textFile);
  if (!page->textFile.empty() && FileExists(textPath)) {
    const FrameLayout& frame = running_->Fullscreen ? kLargeFrame : kSmallFrame;
    textWindow_ = new GfxScrollableImage(device_, nullptr, "winScroll", frame.x, frame.y, frame.width, frame.height,
                                         textPath, frame.insetX, frame.insetY,
                                         DialogsFolder + "\\" + frame.picture);
    float target[2] = {0, 0};
    GetRenderTargetSize(device_, target);
    const float sx = target[0] * kLayoutScaleX;
    const float sy = target[1] * kLayoutScaleY;
    textWindow_->SetScale(sx, sy);
    textWindow_->SetContentSize(static_cast<float>(page->textW), static_cast<float>(page->textH));
    const RECT& view = textWindow_->GetView();
    const float viewWidth = static_cast<float>(view.right - view.left);
    const float viewHeight = static_cast<float>(view.bottom - view.top);
    const int scaledTextWidth = static_cast<int>(static_cast<float>(page->textW) * sx);
    // The text starts below the view, centred.
    textWindow_->ScrollTo((viewWidth - static_cast<float>(scaledTextWidth)) * 0.5f, viewHeight);
  }

  voicePlaying_ = !page->voiceFile.empty();
  if (voicePlaying_) {
    const std::string voicePath = PagePath(VoicesFolder, page->voiceFile);
    if (FileExists(voicePath)) {
      StopMusic();
      if (!KXMP3_Globals.MediaSeeking) KX_InitializeMP3();
      KX_PlayMP3(voicePath.c_str(), 0);
      KX_SetMP3Volume(kVoiceVolume);
    } else {
      voicePlaying_ = false;
    }
  }
  lastScrollTime_ = WallSeconds();
}

void DialogMgr::NextPage() {
  // A fade belongs to no page: a turn during the one before the first page
  // would skip that page, one during the one after the last would start the
  // dialog again.
  if (!running_ || fader_) return;
  const int next = running_->currentPage + 1;
  running_->currentPage = next < running_->GetPageCount() ? next : -1;
  if (running_->currentPage >= 0) {
    ShowPage(running_->GetPage(running_->currentPage));
  } else if (running_->PostFade) {
    StartFade();  // the frame step ends the dialog once the screen is black
  } else {
    StopDialog();
  }
}

bool DialogMgr::VoiceStillPlays() const {
  if (!voicePlaying_) return false;
  KX_UpdateMP3();
  IMediaSeeking* seeking = KXMP3_Globals.MediaSeeking;
  if (!seeking) return false;
  LONGLONG current = 0;
  LONGLONG stop = 0;
  if (FAILED(seeking->GetPositions(&current, &stop))) return false;
  return current < stop;
}

void DialogMgr::Update(float frameTime, bool onBlack) {
  if (!running_) return;
  if (fader_) {
    // The fader's picture is black: over black it changes no pixel.
    if (onBlack)
      fader_->Step();
    else
      fader_->Render();
    if (fader_->GetMode() != CFader::kIdle) return;
    delete fader_;
    fader_ = nullptr;
    if (running_->currentPage == -1) {
      // The fade after the last page.
      if (scenes_) scenes_->RestoreCamera();
      StopDialog();
      return;
    }
    ShowPage(running_->GetPage(running_->currentPage));  // the fade before the first page
    if (!running_) return;
  }

  pageTime_ += frameTime;
  if (scenes_) scenes_->Update(frameTime);

  if (textWindow_) {
    const DialogPage* page = running_->GetPage(running_->currentPage);
    const float speed = page && page->ScrollSpeed != 0 ? page->ScrollSpeed : kDefaultScrollSpeed;
    // By the wall clock, not the frame time.
    // A frame in the same tick as the last scroll step does not scroll: a
    // step of 0 would leave the text with no direction, so that the page
    // took it for scrolled to its end and turned.
    const float now = WallSeconds();
    if (now != lastScrollTime_) {
      textWindow_->ScrollBy(0, -(now - lastScrollTime_) * speed);
      lastScrollTime_ = now;
    }
  }

  const bool voice = VoiceStillPlays();
  const bool scrolling = textWindow_ && textWindow_->IsScrolling();
  const bool scene = scenes_ && scenes_->IsRunning();
  if (pageTime_ >= minPageTime_ && !voice && !scrolling && !scene) {
    NextPage();
    if (!running_ || fader_) return;
  }

  if (portrait_) portrait_->Draw();
  if (textWindow_) textWindow_->Render();
}

bool DialogMgr::StopDialog() {
  if (!running_) return false;
  if (scenes_) {
    if (restoreCamera_) scenes_->RestoreCamera();
    scenes_->Stop();
  }
  if (voicePlaying_) StopMusic();
  voicePlaying_ = false;
  running_ = nullptr;
  delete fader_;
  fader_ = nullptr;
  ReleasePictures();
  return true;
}
