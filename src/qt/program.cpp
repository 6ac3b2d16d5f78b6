#include "qt/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QPluginLoader>

namespace quorvel {
namespace {

// Whether an icon engine plugin for SVG is installed, told from the plugins' metadata alone (no
// plugin is loaded for it). Without one, QIcon would try every image format plugin on the SVG,
// loading each and libjpeg with it, a fifth of a megabyte at start for nothing.
bool SvgIconEngineInstalled() {
  for (const QString& dir : QCoreApplication::libraryPaths()) {
    const QDir engines(dir + u"/iconengines"_qs);
    for (const QString& file : engines.entryList(QDir::Files)) {
      const QJsonObject meta =
          QPluginLoader(engines.filePath(file)).metaData().value(u"MetaData"_qs).toObject();
      if (meta.value(u"Keys"_qs).toArray().contains(u"svg"_qs)) return true;
    }
  }
  return false;
}

// The SVG where it can be drawn, and the PNG rendered from it, read by Qt's own PNG reader: a
// reader left to find the format asks every image plugin first.
QIcon ProgramIcon() {
  QIcon icon = SvgIconEngineInstalled() ? QIcon(u":/icons/quorvel.svg"_qs) : QIcon();
  QImageReader png(u":/icons/quorvel-256.png"_qs, "png");
  png.setAutoDetectImageFormat(false);
  icon.addPixmap(QPixmap::fromImage(png.read()));
  return icon;
}

}  // namespace

std::unique_ptr<MainWindowForm> NewMainWindow(QtRuntime& runtime, MainWindowLogic& logic,
                                              const Text& publisherSite) {
  QApplication::setWindowIcon(ProgramIcon());  // for every window: MainWindow and UpdateWindow
  return std::make_unique<MainWindowForm>(runtime, logic, publisherSite);
}

void ShowWindow(MainWindowForm& window) { window.show(); }

int RunEventLoopOf(QtRuntime& /*runtime*/) { return QApplication::exec(); }

}  // namespace quorvel
