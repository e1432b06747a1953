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
// that reads the child's answer runs in this process.
#include <poll.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../platform/src/cg/compiler/compiler.h"
#include "../support/cg_programs.h"
#include "fuzz_input.h"
#include "kxp/cg_test.h"

namespace {

// As long as the runtime waits for its compiler program.
constexpr int kAnswerMilliseconds = 20000;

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

// Exactly `size` bytes, waiting at most `milliseconds` for each part (a
// negative wait is no limit).
bool ReceiveAll(int fd, void* data, size_t size, int milliseconds) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, milliseconds);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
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
    if (!ReceiveAll(fd, &length, sizeof length, -1)) _exit(0);
    std::string source(size_t(length), '\0');
    if (!ReceiveAll(fd, source.data(), source.size(), -1)) _exit(0);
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
                    ReceiveAll(fd_, &compiled, 1, kAnswerMilliseconds) &&
                    ReceiveAll(fd_, &listingLength, sizeof listingLength, kAnswerMilliseconds) &&
                    listingLength < (64u << 20);
    if (answered) {
      listing.assign(size_t(listingLength), '\0');
      answered = ReceiveAll(fd_, listing.data(), listing.size(), kAnswerMilliseconds) &&
                 ReceiveAll(fd_, &wordCount, sizeof wordCount, kAnswerMilliseconds) && wordCount < (16u << 20);
    }
    if (answered) {
      spirv.assign(size_t(wordCount), 0);
      answered = ReceiveAll(fd_, spirv.data(), spirv.size() * sizeof(uint32_t), kAnswerMilliseconds);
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
    const pid_t child = fork();
    if (child < 0) {
      close(fds[0]), close(fds[1]);
      return false;
    }
    if (child == 0) {
      close(fds[0]);
      // A crash ends this child alone: the finding, when it is ours, is the
      // parent's to make.
      __sanitizer_set_death_callback(nullptr);
      if (errors >= 0) dup2(errors, STDERR_FILENO);
      Serve(fds[1]);
    }
    close(fds[1]);
    pid_ = child;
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
    pid_ = -1, fd_ = -1;
    StopOnOwnFault();
  }

  pid_t pid_ = -1;
  int fd_ = -1;
};

}  // namespace

// A child forked while another thread holds the allocator's lock would wait
// for it for ever, so libFuzzer's one thread, its memory watch, stays off
// (flags are read after this call; the sanitizer's own limits still hold).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  static char noWatch[] = "-rss_limit_mb=0";
  args.insert(args.begin() + 1, noWatch);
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
