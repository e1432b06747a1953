#include "fresh_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kxtest {
namespace {

// Set in the fresh process: a test that finds it set and asks again would
// start processes without end.
constexpr const char* kFreshMark = "KX_FRESH_PROCESS=1";

// The variables under which GoogleTest would make the fresh process run
// other tests than the one named, or write over this process's report.
bool ParentOnly(const char* entry) {
  for (const char* name : {"GTEST_FILTER=", "GTEST_SHUFFLE=", "GTEST_RANDOM_SEED=", "GTEST_REPEAT=",
                           "GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=", "GTEST_SHARD_STATUS_FILE=", "GTEST_OUTPUT="})
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  return false;
}

// The current test run alone: its exit status (-1 when it could not start
// or a signal ended it) and its output.
int RunCurrentTestAlone(std::string* output) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  namespace fs = std::filesystem;
  std::string log = (fs::temp_directory_path() / "kx_alone_XXXXXX").string();
  const int fd = mkstemp(log.data());
  if (fd < 0) {
    *output = "no file for the fresh process's output";
    return -1;
  }
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (!ParentOnly(*e)) env.push_back(*e);
  std::string mark = kFreshMark;
  env.push_back(mark.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, fd, 1);
  posix_spawn_file_actions_adddup2(&files, fd, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // its helpers end with it
  posix_spawnattr_setpgroup(&attributes, 0);
  std::error_code error;
  const std::string self = fs::read_symlink("/proc/self/exe", error).string();
  const char* argv[] = {self.c_str(), filter.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned =
      error ? ENOENT : posix_spawn(&pid, self.c_str(), &files, &attributes, const_cast<char**>(argv), env.data());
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
  fs::remove(log, error);
  if (spawned != 0) {
    *output = "the test program could not be started again";
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool SharesItsProcess() { return ::testing::UnitTest::GetInstance()->test_to_run_count() > 1; }

void RunInAFreshProcess() {
  const char* fresh = std::getenv("KX_FRESH_PROCESS");
  if (fresh && *fresh) FAIL() << "already in a process started afresh for this test, and still not fresh enough";
  std::string output;
  const int status = RunCurrentTestAlone(&output);
  if (status != 0) FAIL() << "failed in a process started afresh (status " << status << "):\n" << output;
  if (output.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << "skipped in a process started afresh:\n" << output;
  GTEST_SKIP() << "passed in a process started afresh";
}

}  // namespace kxtest
