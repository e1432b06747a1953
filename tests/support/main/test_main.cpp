// The test programs' main. Run as usual it is GoogleTest's own main. Given
// --kx_each_alone=<jobs>, it runs every enabled test of the program (that
// --gtest_filter lets through) in
// a process of its own, as ctest does one test at a time, but forked from
// this process once its start is done (the sanitizers' set-up, loading some
// seventy libraries, the static records) instead of started afresh: a fork
// copies the process as a fresh start would leave it, for a fraction of the
// time. Each child works in a temporary folder of its own and runs its one
// test under a filter, so it is exactly `program --gtest_filter=<test>`
// apart from the start. Up to <jobs> children run at once; a child that runs
// past --kx_timeout=<seconds> (300 by default) is ended. Only the failures'
// output is printed, then one line of totals; the status is 1 when any test
// failed. --kx_costs=<file> holds each test's time of the last such run
// ("Suite.Name <seconds>" a line; rewritten at the end): the longest start
// first, so that no long test starts last while the other jobs stand idle.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kTestNotFound = 125;

struct Child {
  std::string name;
  std::string folder;
  std::chrono::steady_clock::time_point start;
  bool timed_out = false;
};

// A test's name as a filter that matches it alone: ':' and '-' separate
// patterns in a filter, so they become '?' (the name stays the only match in
// practice; a child that runs any other number of tests than one fails).
std::string FilterFor(const std::string& name) {
  std::string filter = name;
  for (char& c : filter)
    if (c == ':' || c == '-' || c == '*') c = '?';
  return filter;
}

bool MatchesAny(const std::string& name, const std::string& patterns) {
  std::istringstream in(patterns);
  std::string pattern;
  while (std::getline(in, pattern, ':'))
    if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
  return false;
}

// The filter given on the command line ("positive[-negative]"), as
// GoogleTest reads it.
bool PassesFilter(const std::string& name, const std::string& filter) {
  const size_t dash = filter.find('-');
  const std::string positive = filter.substr(0, dash);
  if (!MatchesAny(name, positive.empty() ? "*" : positive)) return false;
  return dash == std::string::npos || !MatchesAny(name, filter.substr(dash + 1));
}

std::vector<std::string> EnabledTests() {
  const std::string filter = GTEST_FLAG_GET(filter);
  std::vector<std::string> names;
  const auto* unit = ::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit->total_test_suite_count(); ++i) {
    const auto* suite = unit->GetTestSuite(i);
    const std::string suite_name = suite->name();
    for (int j = 0; j < suite->total_test_count(); ++j) {
      const std::string test_name = suite->GetTestInfo(j)->name();
      if (suite_name.rfind("DISABLED_", 0) == 0 || test_name.rfind("DISABLED_", 0) == 0) continue;
      const std::string name = suite_name + "." + test_name;
      if (PassesFilter(name, filter)) names.push_back(name);
    }
  }
  return names;
}

// Longest first as the costs file knows them; the rest keep their order
// after them.
void Order(std::vector<std::string>& names, const std::string& costs_file) {
  if (costs_file.empty()) return;
  std::map<std::string, double> cost;
  std::ifstream in(costs_file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    std::string last;
    std::string field;
    fields >> name;
    while (fields >> field) last = field;
    if (!name.empty() && !last.empty()) cost[name] = std::atof(last.c_str());
  }
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const auto ia = cost.find(a);
    const auto ib = cost.find(b);
    return (ia == cost.end() ? -1.0 : ia->second) > (ib == cost.end() ? -1.0 : ib->second);
  });
}

void PrintFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::cout << in.rdbuf();
}

// Runs in the child: one test, its output into `log`, in `folder`.
[[noreturn]] void RunAlone(const std::string& name, const std::string& folder, const std::string& log) {
  ::setpgid(0, 0);  // its own group, so an overdue test's helpers end with it
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    std::fflush(stdout);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ::setenv("TMPDIR", folder.c_str(), 1);
  GTEST_FLAG_SET(filter, FilterFor(name));
  int status = RUN_ALL_TESTS();
  if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1) {
    std::fprintf(stderr, "kx_each_alone: the filter for %s ran %d tests\n", name.c_str(),
                 ::testing::UnitTest::GetInstance()->test_to_run_count());
    status = kTestNotFound;
  }
  std::fflush(nullptr);
  // Without the static destructors: undoing every library's records at exit
  // (the sanitizers' list of globals above all) took about as long as the
  // test. What the program leaves at its end is checked by the whole
  // program's run, which ends as usual.
  ::_exit(status);
}

void WriteCosts(const std::string& costs_file, const std::map<std::string, double>& seconds) {
  if (costs_file.empty()) return;
  std::ofstream out(costs_file, std::ios::trunc);
  for (const auto& [name, time] : seconds) out << name << " " << time << "\n";
}

int LibraryNames(dl_phdr_info* info, size_t, void* out) {
  if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
  return 0;
}

std::vector<std::string> LoadedLibraries() {
  std::vector<std::string> names;
  ::dl_iterate_phdr(LibraryNames, &names);
  return names;
}

int ThreadCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    ::closedir(dir);
  }
  return count;
}

// Loads the OpenGL driver into this process before the children are forked,
// so that a drawing test no longer loads it afresh (the driver and its code
// generator, their relocation and static set-up: measured at 0.3 to 0.4 s of
// a child's first draw with the shared shader cache, out of 0.7 to 1.1 s; the
// display's, the context's and the programs' set-up remain each test's own).
// A hidden window gets a context that draws one triangle, then everything is
// closed again and SDL quit, as a fresh start leaves it; only the libraries
// stay, held by references of our own. Every driver thread (LP_NUM_THREADS)
// has ended with the display by then, so a child is forked from one thread
// only; if one had not, a line says so. KX_EACH_ALONE_COLD=1 leaves it out,
// to compare.
void LoadDrawingDriver() {
  const std::vector<std::string> before = LoadedLibraries();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;  // no video here: each test loads what it needs
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  if (SDL_Window* window = SDL_CreateWindow("warm", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
      glClearColor(0.f, 0.f, 0.f, 1.f);
      glClear(GL_COLOR_BUFFER_BIT);
      glBegin(GL_TRIANGLES);
      glColor3f(1.f, 0.f, 0.f);
      glVertex2f(-1.f, -1.f);
      glVertex2f(1.f, -1.f);
      glVertex2f(0.f, 1.f);
      glEnd();
      glFinish();
      SDL_GL_MakeCurrent(window, nullptr);
      SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
  }
  for (const std::string& name : LoadedLibraries())
    if (std::find(before.begin(), before.end(), name) == before.end())
      ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);  // kept to the end
  SDL_Quit();
  if (const int threads = ThreadCount(); threads != 1)
    std::fprintf(stderr, "kx_each_alone: %d threads alive after the drawing driver's start\n", threads);
}

int RunEachAlone(int jobs, int timeout_seconds, const std::string& costs_file) {
  std::vector<std::string> names = EnabledTests();
  if (!std::getenv("KX_EACH_ALONE_COLD")) LoadDrawingDriver();
  Order(names, costs_file);
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path();
  std::map<pid_t, Child> running;
  std::vector<std::string> failed;
  std::map<std::string, double> times;
  int passed = 0;
  int skipped = 0;
  size_t next = 0;
  const auto begin = std::chrono::steady_clock::now();
  std::fflush(stdout);
  std::fflush(stderr);
  while (next < names.size() || !running.empty()) {
    while (next < names.size() && static_cast<int>(running.size()) < jobs) {
      Child child;
      child.name = names[next];
      child.folder = (base / ("alone_" + std::to_string(next))).string();
      fs::remove_all(child.folder);
      fs::create_directories(child.folder);
      const std::string log = child.folder + ".log";
      const pid_t pid = ::fork();
      if (pid < 0) {
        std::perror("kx_each_alone: fork");
        return 2;
      }
      if (pid == 0) RunAlone(child.name, child.folder, log);
      child.start = std::chrono::steady_clock::now();
      running.emplace(pid, child);
      ++next;
    }
    int status = 0;
    const pid_t done = ::waitpid(-1, &status, WNOHANG);
    if (done <= 0) {
      const auto now = std::chrono::steady_clock::now();
      for (auto& [pid, child] : running) {
        if (!child.timed_out && now - child.start > std::chrono::seconds(timeout_seconds)) {
          child.timed_out = true;
          ::kill(-pid, SIGKILL);
          ::kill(pid, SIGKILL);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    const auto it = running.find(done);
    if (it == running.end()) continue;
    const Child child = it->second;
    running.erase(it);
    ::kill(-done, SIGKILL);  // any helper the test left behind
    const std::string log = child.folder + ".log";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - child.start).count();
    times[child.name] = seconds;
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !child.timed_out;
    if (ok) {
      ++passed;
      std::ifstream in(log);
      std::string line;
      while (std::getline(in, line))
        if (line.rfind("[  SKIPPED ]", 0) == 0) {
          ++skipped;
          break;
        }
    } else {
      failed.push_back(child.name);
      std::cout << "---- " << child.name << " FAILED after " << seconds << " s";
      if (child.timed_out) std::cout << " (ended after " << timeout_seconds << " s)";
      else if (WIFSIGNALED(status)) std::cout << " (signal " << WTERMSIG(status) << ")";
      else std::cout << " (status " << WEXITSTATUS(status) << ")";
      std::cout << ":\n";
      PrintFile(log);
      std::cout << "---- end of " << child.name << "\n" << std::flush;
    }
    std::error_code ignored;
    fs::remove_all(child.folder, ignored);
    fs::remove(log, ignored);
  }
  WriteCosts(costs_file, times);
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::cout << "kx_each_alone: " << names.size() << " tests, each a process of its own: " << passed
            << " passed (" << skipped << " of them skipped), " << failed.size() << " failed, in "
            << static_cast<int>(total) << " s\n";
  for (const auto& name : failed) std::cout << "kx_each_alone: FAILED " << name << "\n";
  return failed.empty() ? 0 : 1;
}

// Takes this main's own options out of argv (before GoogleTest keeps argv
// for the death tests' children, which must run as plain programs).
std::string TakeOption(int& argc, char** argv, const std::string& name) {
  const std::string prefix = "--" + name + "=";
  std::string value;
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) value = argv[i] + prefix.size();
    else argv[out++] = argv[i];
  }
  argc = out;
  argv[argc] = nullptr;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string jobs = TakeOption(argc, argv, "kx_each_alone");
  const std::string timeout = TakeOption(argc, argv, "kx_timeout");
  const std::string costs = TakeOption(argc, argv, "kx_costs");
  ::testing::InitGoogleTest(&argc, argv);
  if (jobs.empty()) return RUN_ALL_TESTS();
  return RunEachAlone(std::max(1, std::atoi(jobs.c_str())), timeout.empty() ? 300 : std::atoi(timeout.c_str()),
                      costs);
}
