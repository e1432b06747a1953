#include "xvfb.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "kxp/window_test.h"

extern char** environ;

namespace kxtest {

bool StartXvfb(pid_t* pid, std::string* why, const char* screen) {
  *pid = 0;
  if (access("/usr/bin/Xvfb", X_OK) != 0) {
    *why = "Xvfb is not installed";
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe";
    return false;
  }
  // Xvfb writes the display number it chose to the descriptor we give it.
  std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                        "tcp", nullptr};
  if (posix_spawn(pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    close(fds[0]);
    close(fds[1]);
    *pid = 0;
    *why = "Xvfb could not be started";
    return false;
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    StopXvfb(*pid);
    *pid = 0;
    *why = "Xvfb did not start";
    return false;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // The private display has no message bus: libraries that would connect to
  // one (SDL's screen saver and input method support) fail at once instead of
  // holding a connection of the machine's own bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kx-test-bus", 1);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kx-test-bus", 1);
  return true;
}

void StopXvfb(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

namespace {

// The variables under which GoogleTest would make a child run other tests
// than the one named, or write over the parent's report.
bool ParentOnly(const char* entry) {
  for (const char* name : {"GTEST_FILTER=", "GTEST_SHUFFLE=", "GTEST_RANDOM_SEED=", "GTEST_REPEAT=",
                           "GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=", "GTEST_SHARD_STATUS_FILE=", "GTEST_OUTPUT="})
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  return false;
}

// Runs the current test as `program --gtest_filter=<test>` would: its exit
// status (-1 when it could not start or ended by a signal) and its output.
int RunCurrentTestAlone(std::string* output) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  namespace fs = std::filesystem;
  std::string log = (fs::temp_directory_path() / "kx_alone_XXXXXX").string();
  const int fd = mkstemp(log.data());
  if (fd < 0) {
    *output = "no file for the child's output";
    return -1;
  }
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (!ParentOnly(*e)) env.push_back(*e);
  env.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, fd, 1);
  posix_spawn_file_actions_adddup2(&files, fd, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // its helpers end with it
  posix_spawnattr_setpgroup(&attributes, 0);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const char* argv[] = {self.c_str(), filter.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &files, &attributes, const_cast<char**>(argv), env.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  close(fd);
  int status = 0;
  if (spawned == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    kill(-pid, SIGKILL);  // an X server or tool the test left behind
  }
  std::ifstream in(log, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  *output = text.str();
  std::error_code ignored;
  fs::remove(log, ignored);
  if (spawned != 0) {
    *output = "the test program could not be started again";
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void RealDisplayTest::SetUp() {
  // SDL's video starts once a process, and a window of it reaches only the
  // display it started on: a test on an X server of its own needs a process
  // whose video has not started, and leaves one whose display is gone. So
  // among other tests it runs in a process of its own, started afresh for it
  // alone, and this one only reports how that went.
  if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1) {
    std::string output;
    const int status = RunCurrentTestAlone(&output);
    if (status != 0) FAIL() << "failed in a process of its own (status " << status << "):\n" << output;
    if (output.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << "skipped in a process of its own:\n" << output;
    GTEST_SKIP() << "passed in a process of its own";
  }
  // Alone, but after an earlier round of --gtest_repeat.
  if (SDL_WasInit(SDL_INIT_VIDEO))
    GTEST_SKIP() << "needs a process whose video has not started; run it alone (as ctest does)";
  std::string why;
  if (!StartXvfb(&xvfb_, &why, screen_)) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << why;
    FAIL() << why;
  }
  ASSERT_TRUE(kxp::EnsureVideo());
  ASSERT_FALSE(kxp::Headless());
}

void RealDisplayTest::TearDown() { StopXvfb(xvfb_); }

void RealDisplayTest::DispatchWaiting() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

}  // namespace kxtest
