// Starting programs and opening web pages.
#pragma once

#include "wintypes.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

extern "C" {

// Starts a program of ours ("open" or no verb), with the parameters split
// Windows-style into arguments and no shell involved, or opens a web address
// in the desktop's browser. The result is above 32 on success, else an error
// code. The program is not waited for.
HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                               INT showCmd);

}  // extern "C"

#define ShellExecute ShellExecuteA
