// The Windows C runtime's drive, folder, file and path calls, and its random
// number generator. Paths taken and handed out are Windows-shaped (drive
// letter, backslashes); see kxp/paths.h for how drives map onto this system.
#pragma once

#include <cstdio>
#include <cstdlib>

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// rand and srand are the platform layer's: one generator for the whole
// process (engine, game and anything else that calls rand), with results
// 0..32767 and the sequence the Windows runtime gives for a seed.
#undef RAND_MAX
#define RAND_MAX 0x7FFF

extern "C" {

// Splits a path into drive ("C:"), folder (with its trailing separator),
// name and extension (with its dot). Any part may be null; each is cut to
// the size of its _MAX_ constant.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// The current drive: 1 for A, 3 for C.
int _getdrive(void);
// Makes a drive current (its own current folder); 0, or -1 for a drive not mapped.
int _chdrive(int drive);
// The current folder, Windows-shaped ("C:\games\varn"). With a null buffer
// one is allocated with malloc (at least size bytes). Null with errno ERANGE
// when it does not fit.
char* _getcwd(char* buffer, int size);
// Changes the current folder (0, or -1 with errno). A path on another drive
// changes that drive's current folder, not the current drive.
int _chdir(const char* path);
// Makes a folder (0, or -1 with errno: EEXIST when something stands there,
// ENOENT when the folder above is missing).
int _mkdir(const char* path);

}  // extern "C"

// --- The C runtime's file calls, with the layer's path rule ---

// The C library's fopen, remove and rename see only native paths. Code that
// names data files by Windows paths ("Levels\Town.lvl") calls these forms:
// each path goes through kxp::ResolvePath first, as in the Win32 file calls
// and _chdir, so backslashes and any letter case reach the native file.
namespace kxp {

// fopen of the resolved path; null with errno as fopen sets it.
FILE* fopen(const char* path, const char* mode);
// Deletes a file (0, or -1 with errno).
int remove(const char* path);
// Renames a file or folder (0, or -1 with errno). As on Windows, an existing
// target is not replaced: EEXIST.
int rename(const char* from, const char* to);

}  // namespace kxp
