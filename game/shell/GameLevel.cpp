/*
 * LoadGame loads nothing: it appends its slot to a program-wide call list and returns false,
 * ignoring frameTime.
 */
#include "GameLevel.h"

#include <string>

#include "GameMgr.h"

std::vector<std::string> LeastLevelCalls;

namespace {

void Record(const std::string& call) { LeastLevelCalls.push_back(call); }

}  // namespace

bool GameMgr::LoadGame(int slot, float* frameTime) {
  (void)frameTime;
  Record("LoadGame " + std::to_string(slot));
  return false;
}
