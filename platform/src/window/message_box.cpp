// MessageBoxA: every box is recorded and written to stderr; SDL (or the
// dialog layer) shows it when a person can answer.
#include <cstdio>
#include <cstdlib>

#include "window_internal.h"

namespace kxp {

using namespace win;

namespace {

int ButtonsOf(UINT type, int* ids) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: ids[0] = IDOK; ids[1] = IDCANCEL; return 2;
    case MB_ABORTRETRYIGNORE: ids[0] = IDABORT; ids[1] = IDRETRY; ids[2] = IDIGNORE; return 3;
    case MB_YESNOCANCEL: ids[0] = IDYES; ids[1] = IDNO; ids[2] = IDCANCEL; return 3;
    case MB_YESNO: ids[0] = IDYES; ids[1] = IDNO; return 2;
    case MB_RETRYCANCEL: ids[0] = IDRETRY; ids[1] = IDCANCEL; return 2;
    default: ids[0] = IDOK; return 1;
  }
}

const char* ButtonText(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
  }
}

bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// A real message box needs a screen and nobody waiting on the program.
bool CanShowRealBox() {
  if (UnderTest()) return false;
  if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) return false;
  if (HeadlessDriverName(std::getenv("SDL_VIDEODRIVER"))) return false;
  return true;
}

}  // namespace

std::string WrapBoxText(const std::string& text) {
  std::string out;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    for (;;) {
      // The byte where the line's (kBoxLineChars + 1)th character starts.
      size_t cut = 0, characters = 0;
      while (cut < line.size() && characters <= kBoxLineChars) {
        if (StartsCharacter(line[cut]) && ++characters > kBoxLineChars) break;
        ++cut;
      }
      if (cut >= line.size()) break;
      // A separator early in the line would leave it short: a long path
      // of long names would need more lines than a screen holds. A space
      // just past the reach ends the line, where it shows nothing, rather
      // than starting the next.
      const size_t separator = line[cut] == ' ' ? cut : line.find_last_of(" /\\", cut - 1);
      const size_t breakAt = separator != std::string::npos && separator >= cut * 2 / 3 ? separator + 1 : cut;
      out += line.substr(0, breakAt) + "\n";
      line.erase(0, breakAt);
    }
    out += line;
    if (end == text.size()) break;
    out += '\n';
    from = end + 1;
  }
  return out;
}

const std::vector<MessageBoxRecord>& MessageBoxes() { return Windows().boxes; }

void SetMessageBoxProvider(MessageBoxProvider provider) { Windows().boxProvider = provider; }

void ClearMessageBoxes() { Windows().boxes.clear(); }
}  // namespace kxp

using namespace kxp;
using namespace kxp::win;

extern "C" {

int WINAPI MessageBoxA(HWND hwnd, LPCSTR text, LPCSTR caption, UINT type) {
  WindowState& s = Windows();
  const char* cap = caption ? caption : "Error";
  const char* txt = text ? text : "";
  std::fprintf(stderr, "%s: %s\n", cap, txt);
  std::fflush(stderr);

  int ids[3];
  int n = ButtonsOf(type, ids);
  int def = static_cast<int>((type & MB_DEFMASK) >> 8);
  if (def >= n) def = 0;
  int result = ids[def];

  if (s.boxProvider && !UnderTest()) {
    result = s.boxProvider(hwnd, txt, cap, type);
  } else if (CanShowRealBox()) {
    SDL_MessageBoxButtonData buttons[3];
    for (int i = 0; i < n; ++i) {
      buttons[i].flags = 0;
      if (i == def) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (ids[i] == IDCANCEL || (n == 1)) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      buttons[i].buttonid = ids[i];
      buttons[i].text = ButtonText(ids[i]);
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (type & MB_ICONMASK) {
      case MB_ICONHAND: flags = SDL_MESSAGEBOX_ERROR; break;
      case MB_ICONEXCLAMATION: flags = SDL_MESSAGEBOX_WARNING; break;
      default: break;
    }
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = SdlWindowOf(hwnd);
    data.title = cap;
    const std::string shown = WrapBoxText(txt);
    data.message = shown.c_str();
    data.numbuttons = n;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) == 0 && pressed > 0) result = pressed;
  }
  s.boxes.push_back(MessageBoxRecord{hwnd, txt, cap, type, result});
  return result;
}

}  // extern "C"
