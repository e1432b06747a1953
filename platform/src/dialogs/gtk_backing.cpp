// The GTK 3 widgets that show the layer's windows on a display. The records
// stay the truth: the program's changes are pushed into GTK with the
// widgets' signals ignored, and only a person's changes come back as the
// notifications Windows sends. GTK's own focus changes are not fed back, so
// focus the program sets can never loop through WM_SETFOCUS or WM_ACTIVATE.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs_internal.h"
#include "kxp/program.h"

// LeakSanitizer's switch, present only in sanitizer builds: GTK's start-up
// keeps allocations for the whole process, which are not ours to free.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace kxp::dlg {
namespace {

struct BackingState {
  bool up = false;
  std::string failedDisplay;  // the display GTK could not open (tried once)
  int syncing = 0;            // >0 while the program pushes a value into GTK
};

BackingState& Backing() {
  static BackingState b;
  return b;
}

// Compact styling, so controls fit the sizes their dialog units give, in the
// font those units were measured with.
constexpr char kCss[] =
    "* { font: 8pt Sans; }"
    "button { padding: 1px 6px; min-height: 0; min-width: 0; }"
    "combobox button { padding: 0 4px; min-height: 0; }"
    "checkbutton { padding: 0; min-height: 0; }"
    "checkbutton check { margin: 0 4px 0 0; min-width: 12px; min-height: 12px; }"
    "notebook tab { padding: 2px 8px; min-height: 0; }"
    "scale { padding: 2px 0; min-height: 0; }"
    "scale slider { min-width: 10px; min-height: 16px; margin: -6px 0; }";

const char* EnvValue(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

struct Syncing {
  Syncing() { ++Backing().syncing; }
  ~Syncing() { --Backing().syncing; }
};

bool FromPerson() { return Backing().syncing == 0; }

// Windows marks mnemonics with '&', GTK with '_'.
std::string Mnemonic(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '&' && p[1] == '&') {
      out += '&';
      ++p;
    } else if (*p == '&') {
      out += '_';
    } else if (*p == '_') {
      out += "__";
    } else {
      out += *p;
    }
  }
  return out;
}

GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }

GdkPixbuf* PixbufOfBitmap(const Bitmap& b) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, b.width, b.height);
  guchar* px = gdk_pixbuf_get_pixels(pb);
  int stride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      uint32_t c = b.pixels[static_cast<size_t>(y) * b.width + x];
      guchar* d = px + y * stride + x * 3;
      d[0] = (c >> 16) & 0xFF;
      d[1] = (c >> 8) & 0xFF;
      d[2] = c & 0xFF;
    }
  return pb;
}

GdkPixbuf* PixbufOfImage(const ImageList& l, int index) {
  if (index < 0 || index >= static_cast<int>(l.images.size())) return nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, l.cx, l.cy);
  guchar* px = gdk_pixbuf_get_pixels(pb);
  int stride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < l.cy; ++y)
    for (int x = 0; x < l.cx; ++x) {
      uint32_t c = l.images[index][static_cast<size_t>(y) * l.cx + x];
      guchar* d = px + y * stride + x * 4;
      d[0] = (c >> 16) & 0xFF;
      d[1] = (c >> 8) & 0xFF;
      d[2] = c & 0xFF;
      d[3] = (c >> 24) & 0xFF;
    }
  return pb;
}

// --- a person's actions ---

void OnClicked(GtkButton*, gpointer hwnd) {
  Control* c = Find(static_cast<HWND>(hwnd));
  if (c && FromPerson()) UserClick(*c);
}

void OnToggled(GtkToggleButton* b, gpointer hwnd) {
  Control* c = Find(static_cast<HWND>(hwnd));
  if (!c || !FromPerson()) return;
  bool active = gtk_toggle_button_get_active(b);
  if (active != (c->check == BST_CHECKED)) UserClick(*c);
}

void OnComboChanged(GtkComboBox* box, gpointer hwnd) {
  Control* c = Find(static_cast<HWND>(hwnd));
  if (c && FromPerson()) UserPickItem(*c, gtk_combo_box_get_active(box));
}

void OnSwitchPage(GtkNotebook*, GtkWidget*, guint page, gpointer hwnd) {
  Control* c = Find(static_cast<HWND>(hwnd));
  if (c && FromPerson()) UserPickTab(*c, static_cast<int>(page));
}

void OnValueChanged(GtkRange* range, gpointer hwnd) {
  Control* c = Find(static_cast<HWND>(hwnd));
  if (c && FromPerson()) UserMoveThumb(*c, static_cast<int>(gtk_range_get_value(range) + 0.5));
}

// Escape in a dialog cancels it, as Windows' dialog manager does.
gboolean OnKeyPress(GtkWidget*, GdkEventKey* e, gpointer hwnd) {
  if (e->keyval != GDK_KEY_Escape || !IsWindow(static_cast<HWND>(hwnd))) return FALSE;
  SendMessageA(static_cast<HWND>(hwnd), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return TRUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer hwnd) {
  // The close box: the program decides (WM_SYSCOMMAND SC_CLOSE); GTK never
  // destroys the window on its own.
  if (IsWindow(static_cast<HWND>(hwnd))) SendMessageA(static_cast<HWND>(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
  return TRUE;
}

// --- building ---

// Where a child's widget goes: its parent's container.
GtkFixed* ContainerOf(HWND parent) {
  Control* p = Find(parent);
  return p && p->container ? GTK_FIXED(p->container) : nullptr;
}

POINT PositionInParent(const Control& c) {
  RECT r;
  GetWindowRect(c.hwnd, &r);
  POINT origin{0, 0};
  if (c.parent) ClientToScreen(c.parent, &origin);
  return POINT{r.left - origin.x, r.top - origin.y};
}

SIZE SizeOf(const Control& c) {
  RECT r;
  GetWindowRect(c.hwnd, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Rebuilds the notebook's tabs when they changed, then shows the selected
// one (a no-op when a person's switch already shows it).
void FillTabs(Control& c) {
  GtkNotebook* nb = GTK_NOTEBOOK(c.inner);
  if (c.tabsShown == c.tabsVersion) {
    if (c.tabSelection >= 0 && gtk_notebook_get_current_page(nb) != c.tabSelection)
      gtk_notebook_set_current_page(nb, c.tabSelection);
    return;
  }
  c.tabsShown = c.tabsVersion;
  while (gtk_notebook_get_n_pages(nb) > 0) gtk_notebook_remove_page(nb, -1);
  const ImageList* images = FindImageList(c.imageList);
  for (const TabItem& t : c.tabs) {
    GtkWidget* label = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    if (images) {
      if (GdkPixbuf* pb = PixbufOfImage(*images, t.image)) {
        gtk_box_pack_start(GTK_BOX(label), gtk_image_new_from_pixbuf(pb), FALSE, FALSE, 0);
        g_object_unref(pb);
      }
    }
    gtk_box_pack_start(GTK_BOX(label), gtk_label_new_with_mnemonic(Mnemonic(t.text.c_str()).c_str()), FALSE, FALSE, 0);
    gtk_widget_show_all(label);
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_show(page);
    gtk_notebook_append_page(nb, page, label);
  }
  if (c.tabSelection >= 0) gtk_notebook_set_current_page(nb, c.tabSelection);
}

}  // namespace

bool StartBacking() {
  BackingState& b = Backing();
  if (b.up) return true;
  const char* display = EnvValue("DISPLAY");
  if (!display && !EnvValue("WAYLAND_DISPLAY")) return false;
  const char* sdl = EnvValue("SDL_VIDEODRIVER");
  if (sdl && (std::strcmp(sdl, "offscreen") == 0 || std::strcmp(sdl, "dummy") == 0)) return false;
  std::string which = display ? display : EnvValue("WAYLAND_DISPLAY");
  if (b.failedDisplay == which) return false;
  // GTK would set the C library's locale from the environment, and from then
  // on atof, strtod and printf("%f") would follow the desktop's decimal comma
  // in every number the programs read or write. A Windows program's C runtime
  // stays in "C" whatever the desktop's language, and so does ours; GTK draws
  // and takes text in UTF-8 whatever the locale.
  // Told once, before GTK's first start: it warns when told after one, and a
  // display that failed was one.
  if (b.failedDisplay.empty()) gtk_disable_setlocale();
  if (__lsan_disable) __lsan_disable();
  bool started = gtk_init_check(nullptr, nullptr);
  if (__lsan_enable) __lsan_enable();
  if (!started) {
    b.failedDisplay = which;
    return false;
  }
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  b.up = true;
  return true;
}

bool BackingUp() { return Backing().up; }

// Windows' dialog base units: the font's average width of the letters A-Z
// and a-z (rounded) and its line height.
SIZE MeasureBaseUnits(const char*, int pointSize) {
  if (!BackingUp()) return SIZE{0, 0};
  PangoContext* ctx = gdk_pango_context_get();
  PangoLayout* layout = pango_layout_new(ctx);
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  pango_font_description_set_size(font, (pointSize > 0 ? pointSize : 8) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(ctx);
  return SIZE{(w / 26 + 1) / 2, h};
}

void BackWindow(Control& c, const char* text) {
  if (!BackingUp()) return;
  Syncing s;
  GtkWidget* outer = nullptr;
  gpointer hwnd = c.hwnd;
  switch (c.kind) {
    case Kind::Dialog: {
      GtkWidget* fixed = gtk_fixed_new();
      if (!c.parent) {
        gtk_widget_show(fixed);  // the window's own visibility decides
        outer = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_resizable(GTK_WINDOW(outer), FALSE);
        gtk_container_add(GTK_CONTAINER(outer), fixed);
        g_signal_connect(outer, "delete-event", G_CALLBACK(OnDelete), hwnd);
        g_signal_connect(outer, "key-press-event", G_CALLBACK(OnKeyPress), hwnd);
      } else {
        outer = fixed;
      }
      c.container = fixed;
      break;
    }
    case Kind::Button:
      outer = gtk_button_new_with_mnemonic(Mnemonic(text).c_str());
      g_signal_connect(outer, "clicked", G_CALLBACK(OnClicked), hwnd);
      if ((c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) gtk_widget_set_can_default(outer, TRUE);
      break;
    case Kind::CheckBox:
      outer = gtk_check_button_new_with_mnemonic(Mnemonic(text).c_str());
      g_signal_connect(outer, "toggled", G_CALLBACK(OnToggled), hwnd);
      break;
    case Kind::GroupBox:
      outer = gtk_frame_new(text);
      break;
    case Kind::Combo:
      outer = gtk_combo_box_text_new();
      g_signal_connect(outer, "changed", G_CALLBACK(OnComboChanged), hwnd);
      break;
    case Kind::Label:
      outer = gtk_label_new_with_mnemonic(Mnemonic(text).c_str());
      gtk_label_set_xalign(GTK_LABEL(outer), 0.0f);
      break;
    case Kind::Picture:
      outer = gtk_image_new();
      break;
    case Kind::Tab: {
      GtkWidget* fixed = gtk_fixed_new();
      GtkWidget* nb = gtk_notebook_new();
      gtk_fixed_put(GTK_FIXED(fixed), nb, 0, 0);
      gtk_widget_show(nb);
      // After GTK's own handler: the notebook already shows the new tab.
      g_signal_connect_after(nb, "switch-page", G_CALLBACK(OnSwitchPage), hwnd);
      c.container = fixed;
      c.inner = nb;
      outer = fixed;
      break;
    }
    case Kind::TrackBar:
      outer = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
      gtk_scale_set_draw_value(GTK_SCALE(outer), FALSE);
      g_signal_connect(outer, "value-changed", G_CALLBACK(OnValueChanged), hwnd);
      break;
  }
  if (!c.inner) c.inner = outer;
  c.widget = outer;
  g_object_ref_sink(outer);
  if (c.kind == Kind::Dialog && !c.parent) {
    BackGeometry(c);
    return;
  }
  if (GtkFixed* into = ContainerOf(c.parent)) {
    POINT p = PositionInParent(c);
    gtk_fixed_put(into, outer, p.x, p.y);
  }
  // Enter presses the dialog's default button.
  if (gtk_widget_get_can_default(outer)) {
    GtkWidget* top = gtk_widget_get_toplevel(outer);
    if (GTK_IS_WINDOW(top)) gtk_window_set_default(GTK_WINDOW(top), outer);
  }
  BackGeometry(c);
  BackEnabled(c, !(c.style & WS_DISABLED));
}

void BackDestroy(Control& c) {
  if (!c.widget) return;
  Syncing s;
  gtk_widget_destroy(W(c.widget));
  g_object_unref(c.widget);
  c.widget = c.container = c.inner = nullptr;
}

void BackVisible(Control& c, bool visible) {
  if (!c.widget) return;
  Syncing s;
  gtk_widget_set_visible(W(c.widget), visible);
}

void BackEnabled(Control& c, bool enabled) {
  if (!c.widget) return;
  gtk_widget_set_sensitive(W(c.widget), enabled);
}

void BackText(Control& c, const char* text) {
  if (!c.widget) return;
  Syncing s;
  switch (c.kind) {
    case Kind::Label: gtk_label_set_text_with_mnemonic(GTK_LABEL(c.widget), Mnemonic(text).c_str()); break;
    case Kind::Button:
    case Kind::CheckBox: gtk_button_set_label(GTK_BUTTON(c.widget), Mnemonic(text).c_str()); break;
    case Kind::Dialog: BackTitle(c, text); break;
    default: break;
  }
}

void BackTitle(Control& c, const char* text) {
  if (c.widget && GTK_IS_WINDOW(c.widget)) gtk_window_set_title(GTK_WINDOW(c.widget), text ? text : "");
}

// The window icon: the picture the program's resources give the icon.
void BackIcon(Control& c, HICON icon) {
  if (!c.widget || !GTK_IS_WINDOW(c.widget) || !icon) return;
  const ProgramResources& r = CurrentProgramResources();
  for (size_t i = 0; i < r.iconPictureCount; ++i) {
    const BitmapResource& art = r.iconPictures[i];
    if (LoadIconA(ProgramInstance(), MAKEINTRESOURCEA(art.id)) != icon || art.width <= 0 || art.height <= 0) continue;
    Bitmap b;
    b.width = art.width;
    b.height = art.height;
    b.pixels.assign(static_cast<size_t>(art.width) * art.height, 0);
    if (art.paint) art.paint(b.pixels.data(), art.width, art.height);
    GdkPixbuf* pb = PixbufOfBitmap(b);
    gtk_window_set_icon(GTK_WINDOW(c.widget), pb);
    g_object_unref(pb);
    return;
  }
}

void BackGeometry(Control& c) {
  if (!c.widget) return;
  Syncing s;
  SIZE size = SizeOf(c);
  if (c.kind == Kind::Dialog && !c.parent) {
    RECT client;
    GetClientRect(c.hwnd, &client);
    gtk_widget_set_size_request(W(c.container), client.right, client.bottom);
    RECT r;
    GetWindowRect(c.hwnd, &r);
    gtk_window_move(GTK_WINDOW(c.widget), r.left, r.top);
    return;
  }
  if (GtkFixed* into = ContainerOf(c.parent)) {
    POINT p = PositionInParent(c);
    if (gtk_widget_get_parent(W(c.widget)) == GTK_WIDGET(into)) gtk_fixed_move(into, W(c.widget), p.x, p.y);
  }
  // A drop-down list's template height includes its open list: the closed
  // box keeps GTK's own height.
  int height = c.kind == Kind::Combo ? -1 : size.cy;
  gtk_widget_set_size_request(W(c.widget), size.cx, height);
  if (c.kind == Kind::Tab) gtk_widget_set_size_request(W(c.inner), size.cx, size.cy);
}

void BackFocus(Control& c) {
  if (!c.widget || c.kind == Kind::Dialog || c.kind == Kind::Label || c.kind == Kind::Picture) return;
  Syncing s;
  if (gtk_widget_get_can_focus(W(c.inner))) gtk_widget_grab_focus(W(c.inner));
}

void BackValue(Control& c) {
  if (!c.widget) return;
  Syncing s;
  switch (c.kind) {
    case Kind::CheckBox:
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.widget), c.check == BST_CHECKED);
      break;
    case Kind::Combo: {
      GtkComboBoxText* box = GTK_COMBO_BOX_TEXT(c.widget);
      GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(box));
      int have = gtk_tree_model_iter_n_children(model, nullptr);
      // Entries are only ever added at the end or cleared by the callers we
      // have; anything else rebuilds the list.
      bool prefix = have <= static_cast<int>(c.items.size());
      if (!prefix) {
        gtk_combo_box_text_remove_all(box);
        have = 0;
      }
      for (int i = have; i < static_cast<int>(c.items.size()); ++i)
        gtk_combo_box_text_append_text(box, c.items[i].text.c_str());
      if (gtk_combo_box_get_active(GTK_COMBO_BOX(box)) != c.selection)
        gtk_combo_box_set_active(GTK_COMBO_BOX(box), c.selection);
      break;
    }
    case Kind::Tab: FillTabs(c); break;
    case Kind::TrackBar: {
      GtkScale* scale = GTK_SCALE(c.widget);
      gtk_range_set_range(GTK_RANGE(scale), c.minPos, std::max(c.maxPos, c.minPos + 1));
      gtk_range_set_increments(GTK_RANGE(scale), std::max(1, c.lineSize), std::max(1, c.pageSize));
      gtk_scale_clear_marks(scale);
      if (c.style & TBS_AUTOTICKS)
        for (int v = c.minPos; v <= c.maxPos; v += std::max(1, c.ticFreq))
          gtk_scale_add_mark(scale, v, GTK_POS_BOTTOM, nullptr);
      gtk_range_set_value(GTK_RANGE(scale), c.pos);
      break;
    }
    case Kind::Picture:
      if (const Bitmap* b = FindBitmap(c.bitmap)) {
        GdkPixbuf* pb = PixbufOfBitmap(*b);
        gtk_image_set_from_pixbuf(GTK_IMAGE(c.widget), pb);
        g_object_unref(pb);
      } else {
        gtk_image_clear(GTK_IMAGE(c.widget));
      }
      break;
    default: break;
  }
}

void PumpBacking(bool wait) {
  if (!BackingUp()) return;
  if (wait) g_main_context_iteration(nullptr, TRUE);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

int BackMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  UINT kind = type & MB_TYPEMASK;
  if (!StartBacking()) return kind == MB_YESNO || kind == MB_YESNOCANCEL ? IDYES : IDOK;
  GtkMessageType mt = GTK_MESSAGE_INFO;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: mt = GTK_MESSAGE_ERROR; break;
    case MB_ICONEXCLAMATION: mt = GTK_MESSAGE_WARNING; break;
    case MB_ICONQUESTION: mt = GTK_MESSAGE_QUESTION; break;
    default: break;
  }
  GtkWindow* parent = nullptr;
  HWND top = owner;
  while (top && GetParent(top)) top = GetParent(top);
  if (Control* c = Find(top); c && c->widget && GTK_IS_WINDOW(c->widget)) parent = GTK_WINDOW(c->widget);
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, mt, GTK_BUTTONS_NONE, "%s", text);
  gtk_window_set_title(GTK_WINDOW(box), caption);
  struct Button {
    const char* label;
    int id;
  };
  std::vector<Button> buttons;
  switch (kind) {
    case MB_OKCANCEL: buttons = {{"_OK", IDOK}, {"_Cancel", IDCANCEL}}; break;
    case MB_YESNO: buttons = {{"_Yes", IDYES}, {"_No", IDNO}}; break;
    case MB_YESNOCANCEL: buttons = {{"_Yes", IDYES}, {"_No", IDNO}, {"_Cancel", IDCANCEL}}; break;
    case MB_RETRYCANCEL: buttons = {{"_Retry", IDRETRY}, {"_Cancel", IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{"_Abort", IDABORT}, {"_Retry", IDRETRY}, {"_Ignore", IDIGNORE}}; break;
    default: buttons = {{"_OK", IDOK}}; break;
  }
  for (const Button& b : buttons) gtk_dialog_add_button(GTK_DIALOG(box), b.label, b.id);
  int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  if (response > 0) return response;
  // Closed by its frame: what Escape would answer.
  for (const Button& b : buttons)
    if (b.id == IDCANCEL || b.id == IDNO) return b.id;
  return buttons[0].id;
}

}  // namespace kxp::dlg
