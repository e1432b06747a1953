// The game's application shell.
#pragma once

#include <set>

class MsgTarget;

// The receivers of the input messages made from mouse changes; built before
// WinMain (GameGlobals.cpp).
extern std::set<MsgTarget*> InputReceivers;
