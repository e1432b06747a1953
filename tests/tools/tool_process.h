// Runs a data tool built beside the test program as a process of its own,
// the way the build and a person run it, and keeps what it said on stderr.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <kxp/program.h>

extern char** environ;

namespace kxtest {

// How a tool's run ended.
struct ToolRun {
  int code = -1000;  // the exit code, -signal when a signal ended it, -1000 when it did not start
  std::string err;   // what it wrote on stderr
};

// The tool of that name built beside this test program.
inline std::filesystem::path ToolPath(const char* name) {
  return std::filesystem::path(kxp::ProgramPath()).parent_path() / name;
}

// Runs the tool with args in folder, in the environment of the tests, its
// stderr written to errFile and read back.
inline ToolRun RunTool(const char* tool, const std::vector<std::string>& args, const std::filesystem::path& folder,
                       const std::filesystem::path& errFile) {
  const std::string exe = ToolPath(tool).string();
  std::vector<std::string> all = {exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string err = errFile.string(), in = folder.string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, in.c_str());
  ToolRun run;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return run;
  std::ifstream text(errFile, std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(text), {});
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return run;
}

}  // namespace kxtest
