// A program's compiled-in resources: its string table, its icons, its version
// block, dialog templates and bitmaps, read through LoadStringA, LoadIconA, the
// version calls and the dialog layer.
// Each program defines one table in a source file of its own:
//
//   static const kxp::StringResource kStrings[] = {{102, "Tale of Varn"}};
//   static const UINT kIcons[] = {101};
//   static const kxp::VersionResource kVersion = {{1, 0, 0, 0}, {1, 0, 0, 0}};
//   static const bool kResources = kxp::SetProgramResources({kStrings, 1, kIcons, 1, &kVersion});
#pragma once

#include <cstddef>
#include <cstdint>

#include "wintypes.h"

namespace kxp {

struct StringResource {
  UINT id;
  const char* text;
};

struct VersionResource {
  WORD file[4];     // file version, most significant first: 1.2.3.4
  WORD product[4];  // product version
};

// One control of a dialog template; positions and sizes in dialog units.
struct DialogItemResource {
  const char* className;  // "BUTTON", "COMBOBOX", "STATIC", WC_TABCONTROL, TRACKBAR_CLASS
  const char* text;       // a picture names its bitmap as "#130"
  int id;
  short x, y, cx, cy;
  DWORD style;
  const char* const* initStrings;  // a combo box's initial entries, null-terminated; may be null
};

struct DialogResource {
  UINT id;
  DWORD style;
  short x, y, cx, cy;
  const char* caption;
  const char* font;
  WORD pointSize;
  const DialogItemResource* items;
  size_t itemCount;
};

// A bitmap painted by code into 0x00RRGGBB pixels, rows top first.
struct BitmapResource {
  UINT id;
  int width, height;
  void (*paint)(uint32_t* pixels, int width, int height);
};

struct ProgramResources {
  const StringResource* strings;
  size_t stringCount;
  const UINT* icons;
  size_t iconCount;
  const VersionResource* version;  // null: the program file has no version block
  const DialogResource* dialogs = nullptr;
  size_t dialogCount = 0;
  const BitmapResource* bitmaps = nullptr;
  size_t bitmapCount = 0;
  // What icons look like where a toolkit shows them (a window's icon), by icon id.
  const BitmapResource* iconPictures = nullptr;
  size_t iconPictureCount = 0;
};

// Installs the running program's resources (the tables must outlive the
// program). Returns true, so it can initialise a static.
bool SetProgramResources(const ProgramResources& resources);
// The resources installed last (the dialog layer reads its templates here).
const ProgramResources& CurrentProgramResources();

}  // namespace kxp
