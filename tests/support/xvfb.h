// A private X server for the few tests that need real focus or a real window.
#pragma once

#include <sys/types.h>

#include <string>

namespace kxtest {

// Starts Xvfb on a free display and points DISPLAY and SDL's video driver at
// it. Returns false with the reason in why when Xvfb is missing or fails.
bool StartXvfb(pid_t* pid, std::string* why);
void StopXvfb(pid_t pid);

}  // namespace kxtest
