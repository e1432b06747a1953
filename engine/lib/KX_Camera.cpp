/*
 * Hands out the head of the global camera list, and unlinks and frees single cameras from it.
 */
#include "KX_Camera.h"

#include "KX_Globals.h"
#include "KX_Memory.h"

KX_Camera* KX_GetFirstCamera(void) { return KX_Globals.CameraList; }

void KX_DeleteCamera(KX_Camera* camera) {
  if (!camera) return;
  KX_Camera* prev = nullptr;
  KX_Camera* c = KX_Globals.CameraList;
  while (c && c != camera) {
    prev = c;
    c = c->Next;
  }
  if (!c) return;  // not in the list
  // Without a predecessor the camera is the head, so the global itself moves on.
  if (prev)
    prev->Next = c->Next;
  else
    KX_Globals.CameraList = c->Next;
  if (c->Name) KX_free(c->Name);
  if (c->Keys) KX_free(c->Keys);
  KX_free(c);
}
