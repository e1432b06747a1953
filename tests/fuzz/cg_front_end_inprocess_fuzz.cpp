// Cg source text through the compiler's front end inside the fuzzing process,
// then through what the runtime makes of the SPIR-V it gives. Its twin
// `cg_front_end` compiles in a child process, as the runtime does; here
// libFuzzer sees the front end's own coverage, an input that runs past
// libFuzzer's time limit is a timeout and one that allocates past its
// memory limit an out-of-memory finding.
//
// The HLSL parser the front end wraps (glslang: not ours, not instrumented)
// crashes on some malformed sources, where the runtime shows a listing. A
// crash signal raised while the front end runs, whose first frames name
// glslang's namespaces (glslang::, spv::), is that refusal: the compile is
// abandoned by a jump back here, and the input counts as refused. Every
// other crash goes on to the sanitizer and libFuzzer as a finding. The leak
// check stays on for every compile: a block our front end or the parser
// allocates and loses in a compile that ends is a finding. Only what an
// abandoned compile leaves behind (its frames are gone, so what they held is
// unreachable) is exempt: every block allocated while a compile runs is
// noted, and those still allocated when it is abandoned are kept out of the
// check.
#include <dlfcn.h>
#include <execinfo.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../platform/src/cg/compiler/compiler.h"
#include "../support/cg_programs.h"
#include "fuzz_input.h"
#include "kxp/cg_test.h"

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kFramesLooked = 32;

sigjmp_buf g_abandon;
volatile sig_atomic_t g_inFrontEnd = 0;
struct sigaction g_before[NSIG];  // the handlers found (the sanitizer's, libFuzzer's)

// Whether the code at `pc` is glslang's, by its symbol's mangled name (the
// program exports its symbols, so dladdr names the parser's functions).
bool NamesTheParser(void* pc) {
  Dl_info info{};
  if (!dladdr(pc, &info) || !info.dli_sname) return false;
  return std::strstr(info.dli_sname, "7glslang") || std::strstr(info.dli_sname, "3spv");
}

// The crashing frame, or the one that called it (a C library function the
// parser handed a bad pointer), is glslang's.
bool CrashIsTheParsers(void* context) {
#if defined(__x86_64__)
  void* pc = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
  void* pc = nullptr;
#endif
  if (pc && NamesTheParser(pc)) return true;
  void* frames[kFramesLooked];
  const int count = backtrace(frames, kFramesLooked);
  for (int i = 0; i + 1 < count; ++i) {
    if (frames[i] != pc) continue;
    return NamesTheParser(frames[i + 1]);
  }
  return false;
}

void OnCrash(int signal, siginfo_t* info, void* context) {
  if (g_inFrontEnd && CrashIsTheParsers(context)) {
    g_inFrontEnd = 0;
    siglongjmp(g_abandon, 1);
  }
  const struct sigaction& before = g_before[signal];
  if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
    before.sa_sigaction(signal, info, context);
    return;
  }
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
    return;
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// After libFuzzer and the sanitizer have set theirs (so at the first input),
// in front of them, on the alternate stack they gave the thread.
void InstallOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  void* warm[1];
  backtrace(warm, 1);  // loads the unwinder now, not inside a signal handler
  for (int signal : kCrashSignals) {
    struct sigaction act {};
    act.sa_sigaction = OnCrash;
    act.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&act.sa_mask);
    sigaction(signal, &act, &g_before[signal]);
  }
}

// The blocks allocated on this thread while a compile runs, by address.
// Frees are not noted: a block still allocated when a compile is abandoned
// whose address is here was allocated during that compile, since any block
// that stood there before it was freed first.
thread_local bool t_noting = false;
thread_local bool t_inHook = false;
std::vector<const volatile void*>* g_noted;

void OnMalloc(const volatile void* block, size_t) {
  if (!t_noting || t_inHook) return;
  t_inHook = true;  // the list's own growth allocates
  g_noted->push_back(block);
  t_inHook = false;
}
void OnFree(const volatile void*) {}

void StartNoting() {
  g_noted->clear();
  t_noting = true;
}

// After an abandoned compile: what it left allocated is never freed, and
// stays out of the leak check.
void ExemptAbandoned() {
  t_noting = false;
  t_inHook = false;
  // An address whose block was freed is no object: the call passes it by.
  for (const volatile void* block : *g_noted) __lsan_ignore_object(const_cast<const void*>(block));
  g_noted->clear();
}

struct Result {
  std::vector<uint32_t> spirv;
  std::string listing;
  bool compiled = false;
};

// Null when the front end crashed (its refusal). The result is made while
// the compile's blocks are noted: a compile abandoned half way may have left
// it half written, so it is then never touched again.
Result* Compile(const std::string& source) {
  InstallOnce();
  StartNoting();
  Result* result = new Result;
  if (sigsetjmp(g_abandon, 1) != 0) {
    ExemptAbandoned();
    return nullptr;
  }
  g_inFrontEnd = 1;
  result->compiled = kxp::cg::CompileToSpirv(source, "fuzz", result->spirv, result->listing);
  g_inFrontEnd = 0;
  t_noting = false;
  return result;
}

}  // namespace

// Before libFuzzer starts its threads, as the allocator asks.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_noted = new std::vector<const volatile void*>;
  g_noted->reserve(1 << 16);
  if (!__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  Result* result = Compile(source);
  if (!result) return 0;
  kxfuzz::Touch(result->listing.data(), result->listing.size());
  if (result->compiled) {
    const kxp::cgtest::Compiled c = kxp::cgtest::CompileSpirv(result->spirv, "fuzz", kxtest::kCgDefaultVertex);
    kxfuzz::Touch(c.listing.data(), c.listing.size());
    kxfuzz::Touch(c.declaration.data(), c.declaration.size() * sizeof(DWORD));
    kxfuzz::Touch(c.body.data(), c.body.size());
  }
  delete result;
  return 0;
}
