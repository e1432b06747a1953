// The game's input polling: mouse changes turned into window messages for
// the input receivers (the menus), the once-per-press key latch over the
// engine's keyboard state, and the receiver set itself.
#pragma once

class MsgTarget;

// SavePreviousMouse, then SendMouseMessages.
void PollInput();
// The current mouse position and button word become the previous ones; the
// engine reads the devices and dispatches the window messages
// (UpdateMessages); latches of released keys are cleared.
void SavePreviousMouse();
// A move (WM_MOUSEMOVE) hides a button change, which the next still poll
// reports: the left button alone (word exactly 1) pressed gives
// WM_LBUTTONDOWN, released WM_LBUTTONUP. Every receiver gets the message,
// the position packed as y << 16 | x in 16 bits each.
void SendMouseMessages();

// The position the last SendMouseMessages took (client coordinates windowed,
// the engine's mouse record full screen).
int CurrentMouseX();
int CurrentMouseY();

void AddInputReceiver(MsgTarget* receiver);
void RemoveInputReceiver(MsgTarget* receiver);
// Deletes every receiver and empties the set.
void DeleteInputReceivers();

// True once per press of the DirectInput key; false for codes outside
// 0..255 (the mouse bindings -1 and -2 included).
bool KeyWentDown(int key);
// Clears the latch of every key the engine sees up.
void ReleaseKeyLatches();
// Clears every latch and the engine's whole keyboard state.
void ClearKeyState();

// Forgets the mouse positions, the button word and every latch, as at the
// program's start.
void ResetInputPolling();

// --- The MP3 player's wrappers ---

// Stops the music when the player exists.
void StopMusic();
// Stops and shuts the player down when it exists, and forgets it.
void ShutdownMusic();
