// GoogleTest main for the GUI tests: one QApplication (offscreen unless a display is chosen).
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Like the program: workers a test left running (a closed run) are not waited for.
  std::fflush(nullptr);
  std::_Exit(result);
}
