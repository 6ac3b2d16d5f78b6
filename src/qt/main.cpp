#include <curl/curl.h>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

#include "qt/program.h"

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);  // once, before any thread starts
  QApplication app(argc, argv);
  QDir::setCurrent(QCoreApplication::applicationDirPath());  // info.ini lies beside the program

  auto* program = new quorvel::Program();  // lives until the process ends
  program->Start();
  const int code = QApplication::exec();
  program->Shutdown();
  // Workers may still be inside a request or a sleep: end without waiting for them.
  std::fflush(nullptr);
  std::_Exit(code);
}
