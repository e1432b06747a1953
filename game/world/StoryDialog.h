// A story dialog of a story file: its fade and camera flags and its pages,
// each a portrait, a picture of text, a voice and a cut-scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Section;

class DialogPage {
 public:
  // Text pictures are never larger than this on either side: a size beyond
  // it in a file would scroll for ever.
  static constexpr int kMaxTextSize = 16384;

  virtual ~DialogPage() = default;
  // Reads the eight keys; missing ones read as empty or 0. A text size out
  // of 0 to kMaxTextSize, and a speed or time that is no finite number, read
  // as 0.
  void Load(const Section* section);

  std::string animName;   // the cut-scene played with the page
  std::string imageFile;  // the portrait
  std::string textFile;   // the picture of the text
  int textW = 0, textH = 0;  // the text picture's size in the frame; 0 takes its own
  float ScrollSpeed = 0;     // 0 means 10
  std::string voiceFile;     // the spoken text (MP3)
  float minTime = 0;         // seconds before the page may turn by itself
};

class StoryDialog {
 public:
  explicit StoryDialog(const std::string& name) : name_(name) {}
  virtual ~StoryDialog() = default;

  // The four flags and one page per sub-section in key order; the pages held
  // before go. True.
  bool Load(const Section* section);
  // Null outside 0 to page count - 1.
  DialogPage* GetPage(int index) const;
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  const std::string& GetName() const { return name_; }

  int currentPage = -1;  // -1: none
  bool Fullscreen = false;
  bool PreFade = false;
  bool PostFade = false;
  bool KeepCamera = false;

 private:
  std::string name_;
  std::vector<std::unique_ptr<DialogPage>> pages_;
};
