// Settings files in the Windows private-profile format: "[Section]" lines
// followed by "Key=Value" lines; ';' starts a comment line.
//
// Section and key names are compared without regard to (ASCII) letter case.
// A file name goes through kxp::ResolvePath, so backslashes and any letter
// case reach the existing file. Windows looks a bare file name ("my.ini") up
// in its own Windows folder; there is no such folder here, so a bare name is
// taken relative to the current folder, like any other relative path.
#pragma once

#include "kxp/wintypes.h"

extern "C" {

// Copies the value of key in section into buffer (size characters with the
// terminating zero) and returns the number of characters copied, without the
// zero. A value too long is cut and size - 1 returned. A missing file, section
// or key copies def (an empty string when null) with its trailing blanks
// removed. A value enclosed in matching quotes loses the quotes.
// With section null the buffer receives every section name, with key null
// every key name of the section: each name ends in a zero and the list in a
// second zero; when the list does not fit, it is cut, ends in two zeros and
// size - 2 is returned.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size,
                                      LPCSTR fileName);

// The decimal integer at the start of the key's value (an optional sign, then
// digits; text without digits gives 0). A missing or empty value gives def.
UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR fileName);

// Sets key in section to value, creating the file, the section (at the end)
// and the key (after the section's last entry) as needed. A null value deletes
// the key, a null key the whole section. Every other line, comments and blank
// lines included, is kept. Returns FALSE when the file cannot be written (a
// missing folder, a read-only file); the file is then left as it was.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

}  // extern "C"

#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define WritePrivateProfileString WritePrivateProfileStringA
