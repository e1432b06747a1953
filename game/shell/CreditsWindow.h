// The credits: a slide show of pages that fade out and in, and a button back
// to the options.
#pragma once

#include "ImageList.h"
#include "MenuWindow.h"

class CreditsWindow : public MenuWindow {
 public:
  CreditsWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height);
  // Reloads the pages: "Credits 01.tga", "Credits 02.tga", ... up to the first
  // that does not load.
  void SetLanguage(const std::string& language) override;
  // The show starts from its first page.
  void OnShow() override;
  void OnHide() override;
  void Tick(double frameTime) override;
  void SetScale(float sx, float sy) override;
  void Draw() override;

  const ImageList& GetPages() const { return pages_; }

 private:
  ImageList pages_;
};
