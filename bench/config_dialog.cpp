// Does the dialog layer cost much over GTK itself? The configurator's whole
// dialog (both pages filled: 16 key boxes of 91 entries, the mode list, the
// banner and the tabs), made, shown until mapped and destroyed, against the
// fair peer: the same widget tree built by direct GTK calls, shown and
// destroyed the same way, on the same private Xvfb, in alternating rounds.
// The ratio is our time over the peer's (the goal is at most 1.5).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ConfigDialog.h"
#include "KeyList.h"
#include "kxp/dialogs_test.h"
#include "kxp/program.h"
#include "kxp/program_test.h"
#include "resource.h"
#include "paired_rounds.h"
#include "xvfb.h"
#include "short_round.h"

namespace {

std::vector<std::string> g_modes;  // the mode list our dialog shows, for the peer

struct Display {
  pid_t xvfb = 0;
  std::filesystem::path dir;
  bool ok = false;

  Display() {
    setenv("KXP_TEST", "1", 1);  // the modal loop calls our hook and never waits
    std::string why;
    if (!kxtest::StartXvfb(&xvfb, &why)) return;
    dir = std::filesystem::temp_directory_path() / ("kx_bench_config_dialog_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    kxp::SetProgramPath((dir / "VarnConfigurator").c_str());
    ok = kxp::DialogsOnScreen();
  }
  ~Display() {
    kxtest::StopXvfb(xvfb);
    std::filesystem::remove_all(dir);
  }
};

Display& TheDisplay() {
  static Display d;
  return d;
}

void PumpUntilMapped(GtkWidget* w) {
  while (!gtk_widget_get_mapped(w)) g_main_context_iteration(nullptr, TRUE);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Runs our dialog once; returns the entries of its mode list.
std::vector<std::string> RunOurs() {
  std::vector<std::string> modes;
  ConfigDialog dialog;
  kxp::dialogstest::SetModalHook([&](HWND hwnd) {
    PumpUntilMapped(static_cast<GtkWidget*>(kxp::dialogstest::WidgetOf(hwnd)));
    HWND list = GetDlgItem(dialog.MainPage().GetSafeHwnd(), IDC_MODE);
    int n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[64] = {};
      SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      modes.push_back(text);
    }
  });
  dialog.DoModal();
  return modes;
}

GtkWidget* Put(GtkWidget* fixed, GtkWidget* w, int x, int y, int width, int height) {
  gtk_fixed_put(GTK_FIXED(fixed), w, x, y);
  gtk_widget_set_size_request(w, width, height);
  gtk_widget_show(w);
  return w;
}

GtkWidget* Combo(GtkWidget* fixed, int x, int y, int width, const std::vector<std::string>& entries) {
  GtkWidget* c = gtk_combo_box_text_new();
  for (const std::string& e : entries) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c), e.c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(c), 0);
  return Put(fixed, c, x, y, width, -1);
}

// The same tree our layer builds for the dialog, made directly.
void RunPeer(GdkPixbuf* banner, GdkPixbuf* tabImage) {
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win), "Tale of Varn config");
  gtk_window_set_resizable(GTK_WINDOW(win), FALSE);
  GtkWidget* root = gtk_fixed_new();
  gtk_widget_set_size_request(root, 616, 445);
  gtk_container_add(GTK_CONTAINER(win), root);
  gtk_widget_show(root);
  Put(root, gtk_image_new_from_pixbuf(banner), 5, 6, 420, 89);
  GtkWidget* tabs = Put(root, gtk_fixed_new(), 7, 100, 490, 338);
  GtkWidget* nb = Put(tabs, gtk_notebook_new(), 0, 0, 490, 338);
  for (const char* name : {"Main Settings", "Game Settings"}) {
    GtkWidget* label = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_box_pack_start(GTK_BOX(label), gtk_image_new_from_pixbuf(tabImage), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(label), gtk_label_new_with_mnemonic(name), FALSE, FALSE, 0);
    gtk_widget_show_all(label);
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_show(page);
    gtk_notebook_append_page(GTK_NOTEBOOK(nb), page, label);
  }
  for (const char* name : {"Reset keys", "Save", "Launch game", "Support", "Exit"})
    Put(root, gtk_button_new_with_mnemonic(name), 511, 22, 87, 26);

  GtkWidget* main = Put(tabs, gtk_fixed_new(), 4, 23, 476, 308);
  for (const char* name : {"_Adapter:", "_Device:", "_Graphic mode:", "_Mouse sensitive:"})
    Put(main, gtk_label_new_with_mnemonic(name), 14, 16, 122, 13);
  Combo(main, 140, 13, 323, {"OpenGL display adapter"});
  Combo(main, 140, 45, 323, {"HAL - hardware acceleration enabled", "REF - software emulation"});
  Combo(main, 140, 78, 323, g_modes);
  for (const char* name : {"_Windowed mode", "Use _stencil shadows", "Swap mouse _Y axis"})
    Put(main, gtk_check_button_new_with_mnemonic(name), 140, 113, 262, 16);
  GtkWidget* scale = Put(main, gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 1, 100, 5), 133, 169, 262, 32);
  gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
  for (int v = 1; v <= 100; v += 5) gtk_scale_add_mark(GTK_SCALE(scale), v, GTK_POS_BOTTOM, nullptr);
  Put(main, gtk_label_new("0.50"), 406, 178, 52, 13);

  GtkWidget* game = Put(tabs, gtk_fixed_new(), 4, 23, 476, 308);
  Put(game, gtk_label_new_with_mnemonic("Language version:"), 14, 16, 122, 13);
  Combo(game, 140, 13, 175, {"English", "German"});
  std::vector<std::string> keys;
  for (const keylist::KeyEntry& k : keylist::kKeys) keys.push_back(k.text);
  for (int i = 0; i < 16; ++i) {
    Put(game, gtk_label_new_with_mnemonic("Weapon:"), 14 + (i / 8) * 234, 52 + (i % 8) * 31, 101, 13);
    Combo(game, 115 + (i / 8) * 234, 48 + (i % 8) * 31, 112, keys);
  }
  gtk_widget_hide(game);  // the main page shows first, as in the dialog
  gtk_widget_show(win);
  PumpUntilMapped(win);
  gtk_widget_destroy(win);
}

// Ours and the peer in alternating rounds of three dialogs each.
void BM_ConfigDialog(benchmark::State& state) {
  if (!TheDisplay().ok) {
    state.SkipWithError("no Xvfb display");
    return;
  }
  g_modes = RunOurs();  // the peer shows the same modes
  GdkPixbuf* banner = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 420, 89);
  GdkPixbuf* tab = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
  gdk_pixbuf_fill(banner, 0x203060ff);
  gdk_pixbuf_fill(tab, 0x4080c0ff);
  constexpr int kDialogsARound = 3;
  paired::RunRounds(
      state, "the whole dialog made, shown and destroyed, against GTK directly", paired::Direction::OursOverPeer,
      [&] {
        for (int i = 0; i < kDialogsARound; ++i) RunOurs();
      },
      [&] {
        for (int i = 0; i < kDialogsARound; ++i) {
          // The peer paints its pictures as we do: per dialog.
          GdkPixbuf* b = gdk_pixbuf_copy(banner);
          RunPeer(b, tab);
          g_object_unref(b);
        }
      });
  g_object_unref(banner);
  g_object_unref(tab);
}
BENCHMARK(BM_ConfigDialog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::Rounds(15));

}  // namespace

int main(int argc, char** argv) {
  TheDisplay();  // Xvfb is started before anything is timed
  return paired::Main(argc, argv);
}
