// Question: what does the game's router cost a frame over a plain loop? A
// level of 1,000 game objects (ten type names) and 200 messages due in the
// frame, half addressed by type name and half by id: ItemManager::Update
// (the frame step: flagged objects, the due messages taken out of the queue
// and delivered by group, the water test, each object's own update) against
// the fair peer, the same objects held in a plain map with the same messages
// in a plain multimap, popped and handed straight to the objects' virtual
// HandleMessage, then every object's Update called in a map walk, in the
// same run, in alternating rounds (paired_rounds.h). The messages are posted
// before each side's timed frame. The printed ratio is peer / ours in time
// a frame, that is our messages a second over the peer's; the aim is at
// least 0.7.
#include <benchmark/benchmark.h>

#include <kxp/clock_test.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BackendItem.h"
#include "BridgeItem.h"
#include "ItemManager.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kObjects = 1000;
constexpr int kTypes = 10;
constexpr int kMessages = 200;
constexpr double kFrameTime = 1.0;

std::string TypeName(int i) { return "Type" + std::to_string(i % kTypes); }

// Both sides' objects: game objects bound to a power-up item of a type name.
BridgeItem* MakeObject(ItemManager* router, int i) {
  gb::BackendItem* item = gb::CreateBackendItem(gb::ItemClassPowerUp);
  item->TypeItemId = TypeName(i);
  auto* object = new BridgeItem(router);
  object->Init(item, {});
  return object;
}

struct Level {
  ItemManager router{""};
  // The peer's objects, registered with no router of their own.
  ItemManager unused{""};
  std::map<std::uint32_t, BridgeItem*> peerItems;
  std::multimap<std::uint32_t, Message*> peerQueue;

  Level() {
    kxp::UseTestClock();
    for (int i = 0; i < kObjects; ++i) MakeObject(&router, i);
    for (int i = 0; i < kObjects; ++i) {
      BridgeItem* object = MakeObject(&unused, i);
      peerItems[object->GetId()] = object;
    }
  }
  ~Level() { kxp::UseSystemClock(); }

  // The frame's messages, due a tick from now, then the clock moved on.
  void PostOurs() {
    for (int m = 0; m < kMessages; ++m) {
      if (m % 2)
        router.PostMessage(MSG_TIMEOUT, TypeName(m), 0, "", 0, "", nullptr, true, 1);
      else
        router.PostMessage(MSG_TIMEOUT, "", 0, "", std::uint32_t(1 + m * 7 % kObjects), "", nullptr, true, 1);
    }
    kxp::AdvanceTestClock(1);
  }
  void Ours() { router.Update(kFrameTime); }

  void PostPeers() {
    const std::uint32_t due = GetTickCount() + 1;
    for (int m = 0; m < kMessages; ++m) {
      Message* message = m % 2 ? new Message(MSG_TIMEOUT, TypeName(m), 0, "", 0, "", due, nullptr, true)
                               : new Message(MSG_TIMEOUT, "", 0, "", std::uint32_t(1 + m * 7 % kObjects), "", due,
                                             nullptr, true);
      peerQueue.emplace(due, message);
    }
    kxp::AdvanceTestClock(1);
  }
  void Peer() {
    const std::uint32_t due = GetTickCount();
    while (!peerQueue.empty() && peerQueue.begin()->first <= due) {
      std::unique_ptr<Message> message(peerQueue.begin()->second);
      peerQueue.erase(peerQueue.begin());
      if (message->GroupName.empty()) {
        auto it = peerItems.find(message->ReceiverId);
        if (it != peerItems.end()) it->second->HandleMessage(message.get());
      } else {
        for (auto& [id, object] : peerItems)
          if (object->TypeName == message->GroupName) object->HandleMessage(message.get());
      }
    }
    for (auto& [id, object] : peerItems) object->Update(kFrameTime);
  }
};

void BM_RouterFrame(benchmark::State& state) {
  Level level;
  paired::RunPreparedRounds(
      state, "router frame, 1,000 objects, 200 messages", paired::Direction::PeerOverOurs, [&] { level.PostOurs(); },
      [&] { level.Ours(); }, [] {}, [&] { level.PostPeers(); }, [&] { level.Peer(); }, [] {});
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_RouterFrame)->Unit(benchmark::kMicrosecond)->MinTime(kxbench::Seconds(1.0));

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
