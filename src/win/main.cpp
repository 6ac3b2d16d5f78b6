// quorvel.exe: the program on native Win32 controls.
#include <curl/curl.h>

#include "platform/process.h"
#include "win/program.h"
#include "win/windows_api.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  curl_global_init(CURL_GLOBAL_DEFAULT);  // once, before any thread starts
  // The window's thread is a single-threaded apartment: charset decoding uses MLang.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{
      .dwSize = sizeof(INITCOMMONCONTROLSEX),
      .dwICC = ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  // info.ini lies beside the program.
  const std::filesystem::path self = quorvel::platform::ExecutablePath();
  ::SetCurrentDirectoryW(self.parent_path().c_str());
  int code = 0;
  {
    quorvel::win::Program program;
    program.Start();
    code = program.Exec();
    program.Shutdown();
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  curl_global_cleanup();
  return code;
}
