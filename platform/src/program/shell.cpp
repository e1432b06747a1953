// ShellExecuteA without a shell: a program of ours is started directly with
// posix_spawn, its parameters split into arguments; nothing is ever handed to
// /bin/sh, so no text in the parameters can become a command.
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/files_internal.h"
#include "kxp/shell_test.h"
#include "shellapi.h"
#include "windows.h"

extern char** environ;

namespace kxp {
namespace {

std::mutex g_lock;
std::vector<ShellRecord>& Records() {
  static auto* r = new std::vector<ShellRecord>;
  return *r;
}

HINSTANCE Result(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

bool IsWebAddress(const char* s) {
  return strncasecmp(s, "http://", 7) == 0 || strncasecmp(s, "https://", 8) == 0 ||
         strncasecmp(s, "mailto:", 7) == 0 || strncasecmp(s, "file://", 7) == 0;
}

bool IsExecutableFile(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

// Starts argv[0] (a path, or a name searched on PATH when search is set) in
// folder dir (empty: the current one). Returns the process id, or 0.
pid_t Spawn(const std::vector<std::string>& args, const std::string& dir, bool search) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int rc = search ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                  : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 0;
  // Nobody waits for the program; a thread collects its exit so it leaves no zombie.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

void Record(const char* file, const char* params, const char* dir, pid_t pid) {
  std::lock_guard<std::mutex> g(g_lock);
  Records().push_back(ShellRecord{file ? file : "", params ? params : "", dir ? dir : "", static_cast<int>(pid)});
}

}  // namespace

std::vector<ShellRecord> ShellExecuted() {
  std::lock_guard<std::mutex> g(g_lock);
  return Records();
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool inQuotes = false, have = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\') {
      size_t n = 0;
      while (i < line.size() && line[i] == '\\') {
        ++n;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        cur.append(n / 2, '\\');
        if (n % 2) {
          cur += '"';
        } else {
          inQuotes = !inQuotes;
        }
        have = true;
      } else {
        cur.append(n, '\\');
        have = true;
        --i;
      }
    } else if (c == '"') {
      inQuotes = !inQuotes;
      have = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (have) out.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) out.push_back(cur);
  return out;
}

}  // namespace kxp

extern "C" HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                                          LPCSTR directory, INT) {
  if (!file || !*file) return kxp::Result(SE_ERR_FNF);
  if (operation && *operation && strcasecmp(operation, "open") != 0) return kxp::Result(SE_ERR_NOASSOC);

  if (kxp::IsWebAddress(file)) {
    if (kxp::UnderTest()) {
      kxp::Record(file, parameters, directory, 0);
      return kxp::Result(33);
    }
    pid_t pid = kxp::Spawn({"xdg-open", file}, std::string(), true);
    kxp::Record(file, parameters, directory, pid);
    return kxp::Result(pid ? 33 : SE_ERR_NOASSOC);
  }

  std::string dir;
  if (directory && *directory) {
    dir = kxp::ResolvePath(directory);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kxp::Result(SE_ERR_PNF);
  }
  // Our programs carry no ".exe": "TaleOfVarn.exe" starts the program "TaleOfVarn".
  std::string path = kxp::ResolvePath(file);
  size_t len = std::strlen(file);
  if (!kxp::IsExecutableFile(path) && len > 4 && strcasecmp(file + len - 4, ".exe") == 0)
    path = kxp::ResolvePath(std::string(file, len - 4).c_str());
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return kxp::Result(SE_ERR_FNF);
  if (!kxp::IsExecutableFile(path)) return kxp::Result(SE_ERR_NOASSOC);  // documents are not opened
  if (path[0] != '/') {
    // Made absolute: the program starts in its working folder, and a bare
    // name must never be looked up on PATH.
    const std::string here = kxp::NativeCurrentFolder();
    if (here.empty()) return kxp::Result(SE_ERR_PNF);
    path = here + "/" + path;
  }

  std::vector<std::string> args{path};
  for (std::string& a : kxp::SplitCommandLine(parameters ? parameters : "")) args.push_back(std::move(a));
  pid_t pid = kxp::Spawn(args, dir, false);
  kxp::Record(file, parameters, directory, pid);
  return kxp::Result(pid ? 42 : SE_ERR_ACCESSDENIED);
}
