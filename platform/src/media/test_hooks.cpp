// The streaming threads' states behind kxp/media_test.h.
#include <chrono>
#include <map>
#include <thread>

#include "kxp/media_test.h"
#include "media_internal.h"

namespace kxp::media {
namespace {

// Keeps one process-wide record of how many streaming threads run and which of them are waiting,
// so that a test can sleep until the running ones have nothing left to do. ThreadBusy shifts the
// count, ThreadWaits files the calling thread's reason under its id, and ThreadResumes takes it
// out again. SettleStreaming polls both under the same lock until they match or its time is up.
struct Waiter {
  Graph* graph;
  REFERENCE_TIME target;  // -1: waits for room or work
  const std::atomic<int>* pending;
};

struct Threads {
  std::mutex lock;
  int running = 0;
  std::map<std::thread::id, Waiter> waiting;
};

Threads& States() {
  static Threads* t = new Threads;
  return *t;
}

}  // namespace

void ThreadBusy(int delta) {
  std::lock_guard<std::mutex> g(States().lock);
  States().running += delta;
}

void ThreadWaits(Graph* graph, REFERENCE_TIME target, const std::atomic<int>* pending) {
  std::lock_guard<std::mutex> g(States().lock);
  States().waiting[std::this_thread::get_id()] = {graph, target, pending};
}

void ThreadResumes() {
  std::lock_guard<std::mutex> g(States().lock);
  States().waiting.erase(std::this_thread::get_id());
}

}  // namespace kxp::media

namespace kxp::mediatest {

bool SettleStreaming(DWORD milliseconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    {
      auto& s = media::States();
      std::lock_guard<std::mutex> g(s.lock);
      int idle = 0;
      for (auto& [id, w] : s.waiting) {
        // A counter, when given, decides alone: idle at zero. Otherwise a target of 500 is idle at
        // stream time 499 but not at 500, when the thread is due to go on.
        if (w.pending ? *w.pending == 0 : w.target < 0 || w.graph->StreamTime() < w.target) ++idle;
      }
      if (idle >= s.running) return true;
    }
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int StreamingThreads() {
  std::lock_guard<std::mutex> g(media::States().lock);
  return media::States().running;
}

}  // namespace kxp::mediatest
