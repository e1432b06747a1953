// Starting the compiler program for a source: the source in, SPIR-V or the
// listing out, and a compiler that crashes or hangs reported as a listing.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "cg_internal.h"
#include "compiler/compiler.h"

// Runs the compiler as a child process and turns its result into SPIR-V words or a listing.
// RunCompiler joins the child's standard input to a socket and its standard output to a pipe,
// sends the source, closes that end to mark its end, and collects the answer up to a deadline. It
// then reaps the child and lets the exit code decide how the collected bytes are read.
extern char** environ;

namespace kxp::cg {
namespace {

constexpr char kCompilerProgram[] = "KxCgCompiler";
constexpr int kCompilerSeconds = 20;
constexpr size_t kMostOutput = 64u << 20;  // more than any vertex program's SPIR-V

// The compiler program lies beside this library.
std::string CompilerPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&RunCompiler), &info) || !info.dli_fname) return kCompilerProgram;
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  // Keeps the slash: "/opt/app/libx.so" gives "/opt/app/KxCgCompiler". Without a slash the bare
  // name is left, which posix_spawn looks up in the current directory, not in PATH.
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kCompilerProgram;
}

// Sends the whole text; false when the reader went away.
bool SendAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    // MSG_NOSIGNAL turns a vanished reader into an error return; otherwise SIGPIPE could end the
    // whole process. It works on sockets only, which is why the input is a socketpair and not a
    // pipe.
    const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Reads to the end within the deadline; false on timeout or too much output.
bool ReadAll(int fd, std::string& out, std::chrono::steady_clock::time_point deadline) {
  char buffer[1 << 14];
  for (;;) {
    // Worked out anew each turn, so a child that trickles output cannot stretch the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    out.append(buffer, size_t(n));
    if (out.size() > kMostOutput) return false;
  }
}

}  // namespace

bool RunCompiler(const std::string& source, const std::string& name, std::vector<uint32_t>& spirv,
                 std::string& listing) {
  const std::string path = Cg().compilerProgram.empty() ? CompilerPath() : Cg().compilerProgram;
  int input[2], output[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
    listing = ListingLine(name, 0, "the compiler cannot be started");
    return false;
  }
  // Close-on-exec keeps the parent's ends out of the child; a copy of input[0] there would stop it
  // from ever seeing the end of its input. The dup2 copies below lose the flag and survive.
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]), close(input[1]);
    listing = ListingLine(name, 0, "the compiler cannot be started");
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string nameArgument = name;
  char* argv[] = {const_cast<char*>(path.c_str()), nameArgument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input[1]);
  // While this process held a write end, ReadAll would never see the end of the output.
  close(output[1]);
  ++Cg().compilerRuns;
  if (spawned != 0) {
    close(input[0]), close(output[0]);
    listing = ListingLine(name, 0, "the compiler program " + path + " cannot be started");
    return false;
  }
  SendAll(input[0], source);
  close(input[0]);
  std::string out;
  const bool finished = ReadAll(output[0], out, std::chrono::steady_clock::now() + std::chrono::seconds(kCompilerSeconds));
  close(output[0]);
  // Must come before waitpid, which would otherwise block on a child that is still running.
  if (!finished) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal becomes -1, which matches none of the compiler's exit codes.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // A success code alone is not enough: 10 bytes are not whole 4-byte words, so they end in the
  // listing below.
  if (finished && code == kCompiled && !out.empty() && out.size() % sizeof(uint32_t) == 0) {
    spirv.resize(out.size() / sizeof(uint32_t));
    std::memcpy(spirv.data(), out.data(), out.size());
    return true;
  }
  if (finished && code == kRefused) {
    listing = out;
    return false;
  }
  listing = ListingLine(name, 0, finished ? "the compiler stopped on this program" : "the compiler took too long");
  return false;
}

}  // namespace kxp::cg
