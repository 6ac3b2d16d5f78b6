#include <curl/curl.h>

#include <QApplication>
#include <QDir>

#include "qt/program.h"

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);  // once, before any thread starts
  int code = 0;
  {
    QApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());  // info.ini lies beside the program
    quorvel::Program program;
    program.Start();
    code = program.Exec();
    program.Shutdown();
  }  // QApplication goes last: the clipboard's content is handed to a clipboard manager here
  curl_global_cleanup();
  return code;
}
