#pragma once
// <windows.h> for the shell. Its A/W macros would rename the run-time interface's MessageBox,
// DeleteFile and ReplaceFile in the shell's files only, so the shell would declare other names
// than the logic calls; the shell calls the W functions by their own names instead.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: commctrl.h needs its types.
#include <commctrl.h>
#include <uxtheme.h>

#undef MessageBox
#undef DeleteFile
#undef ReplaceFile
