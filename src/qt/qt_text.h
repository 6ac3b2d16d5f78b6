#pragma once
// CP936 texts of the logic <-> QString of the widgets, and the forms' places as widgets take them.
#include <QString>
#include <QWidget>

#include "app/controls.h"
#include "app/main_form.h"
#include "text/encoding.h"

namespace quorvel {

inline QString ToQString(const Text& text) {
  const std::u16string wide = Cp936ToUtf16(text);
  return QString(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
}

inline Text FromQString(const QString& text) {
  return Utf16ToCp936(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<std::size_t>(text.size())));
}

inline QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A control's form name as the objectName its widget carries.
inline QString ObjectName(ControlId id) { return Utf8(FormName(id)); }

// A form's top window with the description's title and outer size: its client area is what a
// fixed-border frame with a title bar leaves of that (the frame sizes the forms were drawn with).
inline void PlaceWindow(QWidget* window, const WindowDescription& description) {
  window->setWindowTitle(Utf8(description.title));
  window->setFixedSize(description.outer.width - 6, description.outer.height - 28);
  if (description.outer.x >= 0) window->move(description.outer.x, description.outer.y);
}

// A form's control: created under `parent`, named by its form name, at its place and size.
template <typename W>
W* PlaceControl(QWidget* parent, ControlId id, int x, int y, int w, int h) {
  auto* widget = new W(parent);
  widget->setObjectName(ObjectName(id));
  widget->setGeometry(x, y, w, h);
  return widget;
}

}  // namespace quorvel
