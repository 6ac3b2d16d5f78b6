#pragma once
// The Windows headers the shell uses: the project's <windows.h> (without the A/W name macros that
// would rename the run-time interface's MessageBox, DeleteFile and ReplaceFile), the common
// controls and the theme API.
#include "platform/win32/windows_api.h"
// windows.h first: commctrl.h needs its types.
#include <commctrl.h>
#include <objbase.h>
#include <uxtheme.h>
