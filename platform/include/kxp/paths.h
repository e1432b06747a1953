// Turning the Windows-shaped paths the engine and its data files use
// ("Gfx\Hud\Back.bmp", "C:\Games\Varn\Config.ini") into paths of this system.
#pragma once

#include <string>

namespace kxp {

// Resolves a path with backslashes or slashes, an optional drive letter and
// any letter case. Each component is matched exactly first, then without
// regard to case; from the first component that exists in no case on, the
// rest is kept as given (so a file can be created there). Relative paths stay
// relative to the current folder.
std::string ResolvePath(const char* path);

// Resolves a relative path below root the same way. Returns false, leaving
// out untouched, when the path is absolute, has a drive, or climbs out of root.
bool ResolvePathUnder(const std::string& root, const char* path, std::string& out);

// The native folder a drive letter stands for: C: is the file system's root;
// other letters are mapped by the environment variable KXP_DRIVE_<letter>
// (e.g. KXP_DRIVE_D=/media/cdrom). Empty when the letter is not mapped.
std::string DriveRoot(char letter);

// The Windows-shaped form of a native absolute path: "/work/x" -> "C:\work\x";
// below the folder of a mapped drive it takes that drive's letter.
std::string ToWindowsPath(const std::string& native);

// The drive letter a native absolute path lies on (the mapped drive with the
// longest folder above it, else C), and the drive of the current folder. A
// path rooted without a drive ("\Levels") starts at the current drive's root.
char DriveOf(const std::string& native);
char CurrentDrive();

}  // namespace kxp
