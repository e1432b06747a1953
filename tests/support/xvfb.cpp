#include "xvfb.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <windows.h>

#include "fresh_process.h"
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
  // The server ends with the test program, however that ends: one left
  // behind would hold the program's output open, and a harness reading it
  // through a pipe would wait for ever. Only calls safe after fork in a
  // program with threads run before exec.
  const pid_t parent = getpid();
  *pid = fork();
  if (*pid == 0) {
    close(fds[0]);
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
    execve(argv[0], const_cast<char**>(argv), environ);
    _exit(127);
  }
  close(fds[1]);
  if (*pid < 0) {
    close(fds[0]);
    *pid = 0;
    *why = "Xvfb could not be started";
    return false;
  }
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

void RealDisplayTest::SetUp() {
  // SDL's video starts once a process, and a window of it reaches only the
  // display it started on: a test on an X server of its own needs a process
  // whose video has not started, and leaves one whose display is gone.
  if (SharesItsProcess() || SDL_WasInit(SDL_INIT_VIDEO)) return RunInAFreshProcess();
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
