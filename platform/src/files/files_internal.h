// Inside the file layer: Win32 file and folder calls, the C runtime's drive
// and folder calls, private profile (.ini) files, and Windows-shaped paths.
//
// Stands in for: FindFirstFileA and friends, GetFileAttributesA,
// Create/RemoveDirectoryA, Copy/Delete/MoveFileA, Get/SetCurrentDirectoryA,
// the private profile calls, and _splitpath, _getdrive, _chdrive, _getcwd,
// _chdir, _mkdir, fopen, remove and rename.
// Every path goes through kxp::ResolvePath (kxp/paths.h): backslashes
// and any letter case reach the native file; drive letters map onto folders.
// Its search without regard to case keeps what it read of recent folders
// (folder_listings.cpp), checked against each folder's stat and the
// kernel's reports of changes in it.
// Backed by: POSIX (stat, opendir, rename, unlink) and inotify.
// Not covered yet: CreateFileA handles, file times written back, share
// modes, setting attributes (folder, archive, read-only and hidden are read).
// Beside them, the layer's own PNG and WAV writers (kxp/file_writers.h,
// libpng), the one writer of each format in the tree.
// Tests look inside through the native files themselves, in a temporary
// folder, switch how folder listings are kept and forget the folder each
// drive keeps (kxp/paths_test.h).
#pragma once

#include <map>
#include <string>

#include "kxp/paths.h"
#include "windows.h"

namespace kxp {

// The first name in folder dir (a path; "." for the current folder),
// in the order a reading of the folder gives, that equals name without
// regard to case (as strcasecmp compares); empty when there is none or the
// folder cannot be read.
std::string FindNameInFolder(const std::string& dir, const std::string& name);

// The process's current folder, native and however long; empty when it
// cannot be read (removed, or no longer reachable).
std::string NativeCurrentFolder();

// The current folder each drive keeps, as on Windows: a native path by upper
// case letter, written by _chdrive as it leaves a drive and by _chdir given
// another drive's path. A drive without one starts at its root.
std::map<char, std::string>& DriveFolders();

}  // namespace kxp
