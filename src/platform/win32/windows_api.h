#pragma once
// <windows.h> for the project's Windows code. The Unicode API's name macros (DeleteFile,
// ReplaceFile, MessageBox, …) would rename the project's own functions of those names in some
// files and not in others; they are undone here, and Windows code calls the W functions by name.
#include <windows.h>

#undef DeleteFile
#undef ReplaceFile
#undef MessageBox
#undef CreateFile
#undef GetMessage
#undef SendMessage
#undef PostMessage
#undef LoadString
#undef GetObject
