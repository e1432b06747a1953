// Inside the file layer: Win32 file and folder calls, the C runtime's drive
// and folder calls, private profile (.ini) files, and Windows-shaped paths.
//
// Stands in for: FindFirstFileA and friends, GetFileAttributesA,
// Create/RemoveDirectoryA, Copy/Delete/MoveFileA, Get/SetCurrentDirectoryA,
// the private profile calls, and _splitpath, _getdrive, _chdrive, _getcwd,
// _chdir, _mkdir, fopen, remove and rename.
// Every path goes through kxp::ResolvePath (kxp/paths.h): backslashes
// and any letter case reach the native file; drive letters map onto folders.
// Backed by: POSIX (stat, opendir, rename, unlink).
// Not covered yet: CreateFileA handles, file times written back, share
// modes, setting attributes (folder, archive, read-only and hidden are read).
// Beside them, the layer's own PNG and WAV writers (kxp/file_writers.h,
// libpng), the one writer of each format in the tree.
// Tests look inside through the native files themselves, in a temporary folder.
#pragma once

#include "kxp/paths.h"
#include "windows.h"
