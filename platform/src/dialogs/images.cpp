// Bitmaps from the program's resources, image lists made from them with a
// mask colour, and icon drawing.
#include <algorithm>

#include "dialogs_internal.h"
#include "kxp/program.h"

namespace kxp::dlg {

const Bitmap* FindBitmap(HBITMAP bitmap) {
  auto it = Dialogs().bitmaps.find(bitmap);
  return it == Dialogs().bitmaps.end() ? nullptr : it->second.get();
}

const ImageList* FindImageList(HIMAGELIST list) {
  auto it = Dialogs().imageLists.find(list);
  return it == Dialogs().imageLists.end() ? nullptr : it->second.get();
}

}  // namespace kxp::dlg

using namespace kxp::dlg;

extern "C" {

HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  if (!IS_INTRESOURCE(name) || (instance && instance != kxp::ProgramInstance())) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  UINT id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  const kxp::ProgramResources& r = kxp::CurrentProgramResources();
  for (size_t i = 0; i < r.bitmapCount; ++i) {
    const kxp::BitmapResource& res = r.bitmaps[i];
    if (res.id != id || res.width <= 0 || res.height <= 0) continue;
    auto b = std::make_unique<Bitmap>();
    b->width = res.width;
    b->height = res.height;
    b->pixels.assign(static_cast<size_t>(res.width) * res.height, 0);
    if (res.paint) res.paint(b->pixels.data(), res.width, res.height);
    HBITMAP h = &b->handle;
    Dialogs().bitmaps[h] = std::move(b);
    return h;
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  return Dialogs().bitmaps.erase(static_cast<HBITMAP>(object)) ? TRUE : FALSE;
}

// Icons are drawn by the window's toolkit (the window icon); a minimised
// dialog has no client area of its own to paint here.
BOOL WINAPI DrawIcon(HDC hdc, int, int, HICON icon) { return hdc && icon ? TRUE : FALSE; }

void WINAPI InitCommonControls(void) { EnsureClasses(); }

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT, int, int) {
  if (cx <= 0 || cy <= 0) return nullptr;
  auto l = std::make_unique<ImageList>();
  l->cx = cx;
  l->cy = cy;
  HIMAGELIST h = &l->handle;
  Dialogs().imageLists[h] = std::move(l);
  return h;
}

// The bitmap is cut into images of the list's width, left to right; pixels
// of the mask colour become transparent. Returns the first new index.
int WINAPI ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask) {
  auto it = Dialogs().imageLists.find(list);
  const Bitmap* b = FindBitmap(bitmap);
  if (it == Dialogs().imageLists.end() || !b) return -1;
  ImageList& l = *it->second;
  uint32_t key = ((mask & 0xFF) << 16) | (mask & 0xFF00) | ((mask >> 16) & 0xFF);
  int first = static_cast<int>(l.images.size());
  for (int x0 = 0; x0 + l.cx <= b->width; x0 += l.cx) {
    std::vector<uint32_t> img(static_cast<size_t>(l.cx) * l.cy, 0);
    for (int y = 0; y < std::min(l.cy, b->height); ++y)
      for (int x = 0; x < l.cx; ++x) {
        uint32_t p = b->pixels[static_cast<size_t>(y) * b->width + x0 + x] & 0xFFFFFF;
        img[static_cast<size_t>(y) * l.cx + x] = p == key ? 0 : (0xFF000000u | p);
      }
    l.images.push_back(std::move(img));
  }
  return static_cast<int>(l.images.size()) > first ? first : -1;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST list) {
  const ImageList* l = FindImageList(list);
  return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST list) { return Dialogs().imageLists.erase(list) ? TRUE : FALSE; }

}  // extern "C"
