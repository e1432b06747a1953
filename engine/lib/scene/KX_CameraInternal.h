// Engine-internal camera-list step for the model readers: appending the
// cameras of one file without walking the list for each.
#pragma once

struct KX_Camera;

// KX_AddCamera, with the search for the list's end starting at *end when
// end is set: a reader keeps end (null at first) from one camera of a file
// to the next, and nothing else may change the list between them.
void KX_AddCameraAfter(KX_Camera**& end, KX_Camera* camera);
