// GoogleTest main for the GUI tests: one QApplication (offscreen unless a display is chosen).
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int result = 0;
  {
    QApplication app(argc, argv);
    // Qt's pooled threads (some of its internals use them) end after 30 s idle, in the middle of
    // a long suite; that exit hands Qt's state over under locks ThreadSanitizer cannot see.
    // Kept until the application ends, they are joined then.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  curl_global_cleanup();
  return result;
}
