// The configurator's dialog on a real X display (Xvfb): its size, tabs and
// banner as GTK draws them, a person's clicks through xdotool, and the
// settings under a desktop whose numbers use a decimal comma.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <kxp/resources.h>
#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "../configurator_fixture.h"
#include "GameConfig.h"
#include "file_text.h"
#include "fresh_process.h"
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
  // One X server for the whole process: GTK opens its display once and keeps
  // it, so a second server (a second round of the tests, another suite)
  // would leave it talking to one that has gone. The server ends with the
  // process.
  static void SetUpTestSuite() {
    if (xvfb_ || !why_.empty()) return;
    std::string why;
    if (!kxtest::StartXvfb(&xvfb_, &why)) why_ = why;
  }

  void SetUp() override {
    EnterFolder();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(kxp::DialogsOnScreen());
  }

  // Skips where Xvfb is missing and fails where it did not start; else makes
  // the case's folder.
  void EnterFolder() {
    if (!xvfb_) {
      if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << why_;
      FAIL() << why_;
    }
    ConfiguratorTest::SetUp();
    inFolder_ = true;
  }

  void TearDown() override {
    if (inFolder_) ConfiguratorTest::TearDown();
  }

  // Runs the dialog; act runs once its window is mapped and drawn.
  INT_PTR RunShown(const std::function<void(ConfigDialog&, HWND)>& act) {
    return Run([&](ConfigDialog& d, HWND hwnd) {
      ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(Widget(hwnd)); }));
      kxp::dialogstest::Pump(300);
      act(d, hwnd);
    });
  }

  bool inFolder_ = false;  // the fixture's folder made (a test skipped before has none)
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

// --- A desktop whose numbers use a decimal comma ---

// Makes the German locale, whose numbers use a decimal comma, in folder
// (glibc finds it there through LOCPATH; no root needed). False with the
// reason when the machine has no locale sources or localedef.
bool MakeCommaLocale(const std::filesystem::path& folder, std::string* why) {
  std::filesystem::create_directories(folder);
  const std::string out = (folder / "de_DE.UTF-8").string(), log = (folder / "localedef.log").string();
  const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", out.c_str(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    *why = "localedef is not installed";
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Warnings of the sources end it with a status of 1; it writes all the same.
  const bool made = WIFEXITED(status) && WEXITSTATUS(status) <= 1 &&
                    std::filesystem::is_regular_file(folder / "de_DE.UTF-8" / "LC_NUMERIC");
  if (!made) *why = "no German locale could be made (are the locales package's sources there?): " + kxtest::FileText(log);
  return made;
}

// The dialog on the display under a German desktop's environment. GTK
// starts once a process, in the environment it finds then: where it has
// started already, the test runs in the program started afresh with it
// alone.
class CommaLocaleDisplayTest : public ConfigDialogDisplayTest {
 protected:
  void SetUp() override {
    if (gdk_display_get_default()) return kxtest::RunInAFreshProcess();
    EnterFolder();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string why;
    if (!MakeCommaLocale(dir_ / "locale", &why)) GTEST_SKIP() << why;
    for (const char* name : {"LOCPATH", "LC_ALL", "LANG"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("LOCPATH", (dir_ / "locale").c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    ASSERT_TRUE(kxp::DialogsOnScreen());
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    std::setlocale(LC_ALL, "C");  // what a library may have taken from the environment
    ConfigDialogDisplayTest::TearDown();
  }

  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(CommaLocaleDisplayTest, SaveKeepsTheMouseSensitivityAndTheDialogShowsIt) {
  WriteConfig("[Control]\r\nMouseSensitivity=0.500000\r\n");
  RunShown([](ConfigDialog& d, HWND hwnd) {
    HWND text = GetDlgItem(d.MainPage().GetSafeHwnd(), IDC_SENSITIVITY_TEXT);
    EXPECT_EQ(WindowText(text), "0.50");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(Widget(text))), "0.50");
    kxp::dialogstest::Click(GetDlgItem(hwnd, IDC_SAVE));
  });
  std::string saved = SavedConfig();
  EXPECT_NE(saved.find("MouseSensitivity=0.500000"), std::string::npos) << saved;
  GameConfigIni read;
  read.SetFileName(ConfigPath().string());
  read.Read();
  EXPECT_FLOAT_EQ(read.MouseSensitivity, 0.5f);
}

TEST_F(CommaLocaleDisplayTest, NumbersAfterGtkHasStartedAreReadAndWrittenAsInC) {
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  EXPECT_STREQ(localeconv()->decimal_point, ".");
  EXPECT_EQ(std::atof("0.5"), 0.5);
  EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
  float scanned = 0;
  EXPECT_EQ(std::sscanf("1.75", "%f", &scanned), 1);
  EXPECT_EQ(scanned, 1.75f);
  char printed[32];
  std::snprintf(printed, sizeof printed, "%f %.2f", 0.5, 0.25);
  EXPECT_STREQ(printed, "0.500000 0.25");
  EXPECT_EQ(std::to_string(0.5), "0.500000");
  std::ostringstream stream;
  stream << 1234.5;
  EXPECT_EQ(stream.str(), "1234.5");
}

}  // namespace
}  // namespace cfgtest
