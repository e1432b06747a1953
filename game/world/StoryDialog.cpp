/*
 * Fills a story dialog and its pages from a parsed section tree: the dialog reads its own flags,
 * then hands each nested section to a new page, which cleans the numbers it reads. The dialog owns
 * its pages, so a pointer from GetPage dies at the next Load.
 */
#include "StoryDialog.h"

#include <cmath>

#include "Section.h"

namespace {

float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

int TextSize(int value) { return value < 0 || value > DialogPage::kMaxTextSize ? 0 : value; }

}  // namespace

void DialogPage::Load(const Section* section) {
  animName = section->GetString("animName");
  imageFile = section->GetString("imageFile");
  textFile = section->GetString("textFile");
  voiceFile = section->GetString("voiceFile");
  textW = TextSize(section->GetInt("textW"));
  textH = TextSize(section->GetInt("textH"));
  ScrollSpeed = FiniteOrZero(section->GetFloat("ScrollSpeed"));
  minTime = FiniteOrZero(section->GetFloat("minTime"));
}

bool StoryDialog::Load(const Section* section) {
  pages_.clear();
  Fullscreen = section->GetBool("Fullscreen");
  PreFade = section->GetBool("PreFade");
  PostFade = section->GetBool("PostFade");
  KeepCamera = section->GetBool("KeepCamera");
  for (const auto& [key, value] : section->Values()) {
    const Section* pageSection = value.AsSection();
    // An entry that holds no section adds no page, so page indices count nested sections only.
    if (!pageSection) continue;
    auto page = std::make_unique<DialogPage>();
    page->Load(pageSection);
    pages_.push_back(std::move(page));
  }
  return true;
}

DialogPage* StoryDialog::GetPage(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)].get();
}
