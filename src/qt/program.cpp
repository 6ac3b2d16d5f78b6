#include "qt/program.h"

#include <QApplication>
#include <QIcon>

namespace quorvel {

std::unique_ptr<MainWindowForm> NewMainWindow(QtRuntime& runtime, MainWindowLogic& logic,
                                              const Text& publisherSite) {
  QIcon icon(u":/icons/quorvel.svg"_qs);  // for every window: MainWindow and UpdateWindow
  icon.addFile(u":/icons/quorvel-256.png"_qs);
  QApplication::setWindowIcon(icon);
  return std::make_unique<MainWindowForm>(runtime, logic, publisherSite);
}

void ShowWindow(MainWindowForm& window) { window.show(); }

int RunEventLoopOf(QtRuntime& /*runtime*/) { return QApplication::exec(); }

}  // namespace quorvel
