// The configurator's dialog on a real X display (Xvfb): its size, tabs and
// banner as GTK draws them, and a person's clicks through xdotool.
#include <gtk/gtk.h>
#include <kxp/resources.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>

#include "../configurator_fixture.h"
#include "xvfb.h"

extern char** environ;

namespace cfgtest {
namespace {

GtkWidget* Widget(HWND hwnd) { return static_cast<GtkWidget*>(kxp::dialogstest::WidgetOf(hwnd)); }

// Pumps until done() holds or a minute passes (GTK and the X server may take
// seconds on a loaded machine; a pass returns as soon as done() holds).
bool PumpUntil(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    kxp::dialogstest::Pump(10);
  }
  return true;
}

// The label of a notebook tab whose text is text, or null.
GtkWidget* TabLabel(GtkNotebook* nb, const char* text) {
  for (int i = 0; i < gtk_notebook_get_n_pages(nb); ++i) {
    GtkWidget* tab = gtk_notebook_get_tab_label(nb, gtk_notebook_get_nth_page(nb, i));
    GList* kids = gtk_container_get_children(GTK_CONTAINER(tab));
    GtkWidget* found = nullptr;
    for (GList* k = kids; k; k = k->next)
      if (GTK_IS_LABEL(k->data) && std::string(gtk_label_get_text(GTK_LABEL(k->data))) == text) found = tab;
    g_list_free(kids);
    if (found) return found;
  }
  return nullptr;
}

GtkNotebook* NotebookOf(HWND tab) {
  GList* kids = gtk_container_get_children(GTK_CONTAINER(Widget(tab)));
  GtkNotebook* nb = kids && GTK_IS_NOTEBOOK(kids->data) ? GTK_NOTEBOOK(kids->data) : nullptr;
  g_list_free(kids);
  return nb;
}

// Clicks the middle of a widget with xdotool, as a person with a mouse.
void ClickOn(GtkWidget* w) {
  GtkWidget* top = gtk_widget_get_toplevel(w);
  int x = 0, y = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(w, top, gtk_widget_get_allocated_width(w) / 2,
                                   gtk_widget_get_allocated_height(w) / 2, &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  std::string sx = std::to_string(ox + x), sy = std::to_string(oy + y);
  const char* argv[] = {"xdotool", "mousemove", sx.c_str(), sy.c_str(), "click", "1", nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(status, 0);
}

class ConfigDialogDisplayTest : public ConfiguratorTest {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    if (!kxtest::StartXvfb(&xvfb_, &why)) why_ = why;
  }
  static void TearDownTestSuite() { kxtest::StopXvfb(xvfb_); }

  void SetUp() override {
    if (!xvfb_) {
      if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << why_;
      FAIL() << why_;
    }
    ConfiguratorTest::SetUp();
    ASSERT_TRUE(kxp::DialogsOnScreen());
  }

  // Runs the dialog; act runs once its window is mapped and drawn.
  INT_PTR RunShown(const std::function<void(ConfigDialog&, HWND)>& act) {
    return Run([&](ConfigDialog& d, HWND hwnd) {
      ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(Widget(hwnd)); }));
      kxp::dialogstest::Pump(300);
      act(d, hwnd);
    });
  }

  static pid_t xvfb_;
  static std::string why_;
};
pid_t ConfigDialogDisplayTest::xvfb_ = 0;
std::string ConfigDialogDisplayTest::why_;

TEST_F(ConfigDialogDisplayTest, MapsAtItsDialogUnitSizeWithBothTabsAndTheBanner) {
  RunShown([this](ConfigDialog&, HWND hwnd) {
    GtkWidget* win = Widget(hwnd);
    RECT size{0, 0, 352, 274};
    MapDialogRect(hwnd, &size);
    EXPECT_EQ(gtk_widget_get_allocated_width(win), size.right);
    EXPECT_EQ(gtk_widget_get_allocated_height(win), size.bottom);

    GtkNotebook* nb = NotebookOf(GetDlgItem(hwnd, IDC_TAB));
    ASSERT_NE(nb, nullptr);
    EXPECT_NE(TabLabel(nb, "Main Settings"), nullptr);
    EXPECT_NE(TabLabel(nb, "Game Settings"), nullptr);

    GdkWindow* gw = gtk_widget_get_window(win);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw));
    ASSERT_NE(shot, nullptr);
    std::string png = (dir_ / "config_dialog.png").string();
    EXPECT_TRUE(gdk_pixbuf_save(shot, png.c_str(), "png", nullptr, nullptr));
    if (const char* keep = std::getenv("KX_SCREENSHOT_DIR"))
      gdk_pixbuf_save(shot, (std::string(keep) + "/config_dialog.png").c_str(), "png", nullptr, nullptr);

    // The banner's own pixels stand where the picture control is.
    const kxp::ProgramResources& res = kxp::CurrentProgramResources();
    const kxp::BitmapResource* banner = nullptr;
    for (size_t i = 0; i < res.bitmapCount; ++i)
      if (res.bitmaps[i].id == IDB_BANNER) banner = &res.bitmaps[i];
    ASSERT_NE(banner, nullptr);
    std::vector<uint32_t> expected(static_cast<size_t>(banner->width) * banner->height);
    banner->paint(expected.data(), banner->width, banner->height);
    int bx = 0, by = 0;
    gtk_widget_translate_coordinates(Widget(GetDlgItem(hwnd, IDC_BANNER)), win, 0, 0, &bx, &by);
    const guchar* px = gdk_pixbuf_get_pixels(shot);
    int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    const int samples[][2] = {{0, 0}, {10, 80}, {300, 60}, {banner->width - 1, banner->height - 1}, {200, 20}};
    for (const auto& s : samples) {
      const guchar* p = px + (by + s[1]) * stride + (bx + s[0]) * channels;
      uint32_t got = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      EXPECT_EQ(got, expected[static_cast<size_t>(s[1]) * banner->width + s[0]]) << s[0] << "," << s[1];
    }
    g_object_unref(shot);
  });
}

TEST_F(ConfigDialogDisplayTest, AClickOnTheSecondTabShowsTheGamePage) {
  RunShown([](ConfigDialog& d, HWND hwnd) {
    GtkNotebook* nb = NotebookOf(GetDlgItem(hwnd, IDC_TAB));
    ASSERT_NE(nb, nullptr);
    ClickOn(TabLabel(nb, "Game Settings"));
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(d.GamePage().GetSafeHwnd()) != FALSE; }));
    EXPECT_FALSE(IsWindowVisible(d.MainPage().GetSafeHwnd()));
    EXPECT_TRUE(gtk_widget_get_visible(Widget(d.GamePage().GetSafeHwnd())));
    EXPECT_FALSE(gtk_widget_get_visible(Widget(d.MainPage().GetSafeHwnd())));
    EXPECT_EQ(SendDlgItemMessageA(hwnd, IDC_TAB, TCM_GETCURSEL, 0, 0), 1);
  });
}

TEST_F(ConfigDialogDisplayTest, ValuesTheProgramSetsReachGtkWithoutNotifying) {
  RunShown([](ConfigDialog& d, HWND) {
    HWND page = d.MainPage().GetSafeHwnd();
    HWND windowed = GetDlgItem(page, IDC_WINDOWED);
    EnableWindow(windowed, TRUE);
    SendDlgItemMessageA(page, IDC_MODE, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageA(page, IDC_SENSITIVITY, TBM_SETPOS, TRUE, 20);
    kxp::dialogstest::Pump(50);
    EXPECT_TRUE(IsWindowEnabled(windowed));  // no CBN_SELCHANGE ran the mode handler
    char text[16] = {};
    GetDlgItemTextA(page, IDC_SENSITIVITY_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "0.50");  // no WM_HSCROLL updated the text
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Widget(GetDlgItem(page, IDC_MODE)))), 1);
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(Widget(GetDlgItem(page, IDC_SENSITIVITY)))), 20.0);
  });
}

TEST_F(ConfigDialogDisplayTest, AClickOnExitEndsTheDialogWithCancel) {
  INT_PTR result = RunShown([](ConfigDialog&, HWND hwnd) {
    ClickOn(Widget(GetDlgItem(hwnd, IDC_EXIT)));
    EXPECT_TRUE(PumpUntil([&] { return kxp::dialogstest::Ended(hwnd); }));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
}

}  // namespace
}  // namespace cfgtest
