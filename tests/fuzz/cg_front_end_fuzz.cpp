// Cg source text through the compiler's front end, then through what the
// runtime makes of the SPIR-V it gives (reflection and the link to the
// engine's vertex).
//
// The runtime runs the front end as a program of its own, because the HLSL
// parser it wraps (glslang, not ours, and not instrumented) crashes on some
// malformed sources: there a crash shows as a listing. Here the front end
// runs the same way, in a child process that compiles one source after
// another and is started again when it stops, so a crash inside the parser
// is the refusal the runtime reports. A sanitizer report from the child
// whose crash is not in the parser is ours and stays a finding; everything
// that reads the child's answer runs in this process. The child is held to
// libFuzzer's limits as the process itself would be: it may take as long as
// libFuzzer lets an input run (a hang is libFuzzer's timeout finding, and
// the child ends with this process), and a child whose memory passes
// libFuzzer's -rss_limit_mb is an out-of-memory finding.
// `cg_front_end_inprocess` runs the same front end inside the fuzzing
// process, where libFuzzer sees its coverage.
#include <poll.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../../platform/src/cg/compiler/compiler.h"
#include "../support/cg_programs.h"
#include "fuzz_input.h"
#include "kxp/cg_test.h"

namespace {

// How often the wait for the child's answer looks at its memory.
constexpr int kMemoryLookMilliseconds = 100;
// libFuzzer's own default for -rss_limit_mb.
constexpr long kDefaultRssLimitMb = 2048;

// The child's memory limit: libFuzzer's -rss_limit_mb as given (0: none).
long g_rssLimitMb = kDefaultRssLimitMb;
pid_t g_child = -1;

// The child's resident memory in megabytes; 0 when it cannot be read.
long ChildRssMb() {
  std::ifstream statm("/proc/" + std::to_string(g_child) + "/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// Past the memory limit: shown and ended here, where libFuzzer keeps the input.
void StopWhenChildTooLarge() {
  if (g_rssLimitMb <= 0 || g_child <= 0) return;
  const long used = ChildRssMb();
  if (used <= g_rssLimitMb) return;
  kill(g_child, SIGKILL);
  std::fprintf(stderr, "==%d== ERROR: out-of-memory: the front end's child used %ld MB (-rss_limit_mb=%ld)\n",
               int(getpid()), used, g_rssLimitMb);
  std::abort();
}

bool SendAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, size -= size_t(n);
  }
  return true;
}

// Exactly `size` bytes; false when the other end stops. The parent's wait
// looks at the child's memory as it goes (`watch`).
bool ReceiveAll(int fd, void* data, size_t size, bool watch) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, watch ? kMemoryLookMilliseconds : -1);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return false;
    if (polled == 0) {
      StopWhenChildTooLarge();
      continue;
    }
    const ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, size -= size_t(n);
  }
  return true;
}

// The child's standard error, kept in memory: read when it stops.
int ChildErrors() {
  static const int fd = memfd_create("cg-front-end-errors", 0);
  return fd;
}

// A sanitizer report whose first frames are not the parser's is a fault of
// ours: shown and ended here, where libFuzzer keeps the input.
void StopOnOwnFault() {
  const int fd = ChildErrors();
  if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) return;
  std::string report;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
  const size_t error = report.find("ERROR: ");
  if (error == std::string::npos) return;
  const size_t first = report.find("#0 ", error);
  const size_t second = first == std::string::npos ? first : report.find("#2 ", first);
  const std::string top = first == std::string::npos ? std::string() : report.substr(first, second - first);
  if (top.find("glslang::") != std::string::npos || top.find("spv::") != std::string::npos) return;
  std::fputs(report.c_str(), stderr);
  std::abort();
}

// In the child: each request is the source's length and text; each answer
// one byte (1 compiled, 0 refused), the listing's length and text, the
// number of SPIR-V words and the words.
[[noreturn]] void Serve(int fd) {
  for (;;) {
    uint64_t length = 0;
    if (!ReceiveAll(fd, &length, sizeof length, false)) _exit(0);
    std::string source(size_t(length), '\0');
    if (!ReceiveAll(fd, source.data(), source.size(), false)) _exit(0);
    std::vector<uint32_t> words;
    std::string listing;
    const char compiled = kxp::cg::CompileToSpirv(source, "fuzz", words, listing) ? 1 : 0;
    const uint64_t listingLength = listing.size(), wordCount = words.size();
    if (!SendAll(fd, &compiled, 1) || !SendAll(fd, &listingLength, sizeof listingLength) ||
        !SendAll(fd, listing.data(), listing.size()) || !SendAll(fd, &wordCount, sizeof wordCount) ||
        !SendAll(fd, words.data(), words.size() * sizeof(uint32_t)))
      _exit(0);
  }
}

enum class Answer { kCompiled, kRefused, kStopped };

class FrontEnd {
 public:
  Answer Compile(const std::string& source, std::vector<uint32_t>& spirv, std::string& listing) {
    if (pid_ < 0 && !Start()) return Answer::kStopped;
    const uint64_t length = source.size();
    char compiled = 0;
    uint64_t listingLength = 0, wordCount = 0;
    bool answered = SendAll(fd_, &length, sizeof length) && SendAll(fd_, source.data(), source.size()) &&
                    ReceiveAll(fd_, &compiled, 1, true) &&
                    ReceiveAll(fd_, &listingLength, sizeof listingLength, true) &&
                    listingLength < (64u << 20);
    if (answered) {
      listing.assign(size_t(listingLength), '\0');
      answered = ReceiveAll(fd_, listing.data(), listing.size(), true) &&
                 ReceiveAll(fd_, &wordCount, sizeof wordCount, true) && wordCount < (16u << 20);
    }
    if (answered) {
      spirv.assign(size_t(wordCount), 0);
      answered = ReceiveAll(fd_, spirv.data(), spirv.size() * sizeof(uint32_t), true);
    }
    if (!answered) {
      Stop();
      return Answer::kStopped;
    }
    return compiled == 1 ? Answer::kCompiled : Answer::kRefused;
  }

 private:
  bool Start() {
    const int errors = ChildErrors();
    if (errors >= 0 && (ftruncate(errors, 0) != 0 || lseek(errors, 0, SEEK_SET) != 0)) return false;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
      close(fds[0]), close(fds[1]);
      return false;
    }
    if (child == 0) {
      close(fds[0]);
      // A child still compiling when libFuzzer ends this process on a
      // timeout goes with it.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      // A crash ends this child alone: the finding, when it is ours, is the
      // parent's to make.
      __sanitizer_set_death_callback(nullptr);
      if (errors >= 0) dup2(errors, STDERR_FILENO);
      Serve(fds[1]);
    }
    close(fds[1]);
    pid_ = g_child = child;
    fd_ = fds[0];
    return true;
  }

  // The child stopped, or stops now when it hangs.
  void Stop() {
    close(fd_);
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = g_child = -1, fd_ = -1;
    StopOnOwnFault();
  }

  pid_t pid_ = -1;
  int fd_ = -1;
};

}  // namespace

// A child forked while another thread holds the allocator's lock would wait
// for it for ever, so libFuzzer's one thread, its memory watch, stays off
// (flags are read after this call, the last of a name winning): the limit
// it was given holds the child instead, and the sanitizer's own limits
// still hold.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static const char kRssFlag[] = "-rss_limit_mb=";
  static std::vector<char*> args;
  args.clear();
  for (int i = 0; i < *argc; ++i) {
    char* arg = (*argv)[i];
    if (i > 0 && std::strncmp(arg, kRssFlag, sizeof kRssFlag - 1) == 0) {
      g_rssLimitMb = std::atol(arg + sizeof kRssFlag - 1);
      continue;
    }
    args.push_back(arg);
  }
  static char noWatch[] = "-rss_limit_mb=0";
  args.push_back(noWatch);
  args.push_back(nullptr);
  *argc = int(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FrontEnd frontEnd;
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::vector<uint32_t> spirv;
  std::string listing;
  if (frontEnd.Compile(source, spirv, listing) != Answer::kCompiled) {
    kxfuzz::Touch(listing.data(), listing.size());
    return 0;
  }
  const kxp::cgtest::Compiled c = kxp::cgtest::CompileSpirv(spirv, "fuzz", kxtest::kCgDefaultVertex);
  kxfuzz::Touch(c.listing.data(), c.listing.size());
  kxfuzz::Touch(c.declaration.data(), c.declaration.size() * sizeof(DWORD));
  kxfuzz::Touch(c.body.data(), c.body.size());
  return 0;
}
