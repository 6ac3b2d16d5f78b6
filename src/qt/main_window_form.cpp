#include "qt/main_window_form.h"

#include <QEvent>
#include <QFontInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <limits>

#include "app/main_form.h"
#include "qt/display_box.h"
#include "qt/qt_runtime.h"
#include "qt/qt_text.h"
#include "qt/report_list.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

QColor Color(std::uint32_t rgb) {
  return {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
          static_cast<int>(rgb & 0xFF)};
}

QLineEdit* LineEdit(QWidget* parent, MainCtl id, int x, int y, int w, int h) {
  auto* edit = PlaceControl<QLineEdit>(parent, id, x, y, w, h);
  edit->setMaxLength(std::numeric_limits<int>::max());  // Qt's default cut would lose text
  return edit;
}

QPlainTextEdit* TextBox(QWidget* parent, MainCtl id, int x, int y, int w, int h) {
  auto* edit = PlaceControl<QPlainTextEdit>(parent, id, x, y, w, h);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return edit;
}

QLabel* Label(QWidget* parent, MainCtl id, int x, int y, int w, int h, std::string_view utf8,
              const QColor& color) {
  auto* label = PlaceControl<QLabel>(parent, id, x, y, w, h);
  label->setText(Utf8(utf8).replace(u"\r\n"_qs, u"\n"_qs));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// The form's panel was drawn for the small default GUI font of its system; with a larger default
// font its last lines fall off the bottom. The font shrinks until the whole text fits.
void FitText(QLabel* label) {
  QFont font = label->font();
  for (int pixels = QFontInfo(font).pixelSize(); pixels > 6; --pixels) {
    font.setPixelSize(pixels);
    label->setFont(font);
    if (label->heightForWidth(label->width()) <= label->height()) return;
  }
}

// Fits the panel's text when it is first shown, before its first paint: laying the text out at
// each size tried loads the glyphs of all its characters (about 6 MB of a CJK font resident),
// which a start that never opens the help need not pay.
class FitOnFirstShow final : public QObject {
 public:
  explicit FitOnFirstShow(QLabel* label) : QObject(label) { label->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      watched->removeEventFilter(this);
      FitText(static_cast<QLabel*>(watched));
      deleteLater();
    }
    return false;
  }
};

}  // namespace

MainWindowForm::MainWindowForm(QtRuntime& runtime, MainWindowLogic& logic,
                               const Text& publisherSite)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      runtime_(runtime),
      logic_(logic) {
  setObjectName(u"MainWindow"_qs);
  PlaceWindow(this, kMainWindow);
  Build(publisherSite);
  runtime_.RegisterForm(Form::Main, this);
}

MainWindowForm::~MainWindowForm() { runtime_.UnregisterForm(Form::Main); }

// One control of the form's description, made as Qt makes its kind and its particulars.
QObject* MainWindowForm::Make(const ControlDescription& c, const Text& publisherSite) {
  const auto [x, y, w, h] = c.place;
  switch (c.kind) {
    case ControlKind::List: {
      std::array<QString, ReportListModel::kColumns> titles;
      for (std::size_t i = 0; i < titles.size() && i < c.columns.size(); ++i) {
        titles[i] = Utf8(c.columns[i].title);
      }
      runtime_.RegisterList(c.role);
      auto* list = new ReportList(titles, runtime_.Lists(), c.role, this);
      list->setObjectName(ObjectName(c.role));
      list->setGeometry(x, y, w, h);
      int index = 0;
      for (const ListColumnDescription& column : c.columns)
        list->setColumnWidth(index++, column.width);
      // A press on empty space deselects, as in a report-style list view (eventFilter).
      list->viewport()->installEventFilter(this);
      lists_[list->viewport()] = c.role;
      return list;
    }
    case ControlKind::TextBox: {
      QPlainTextEdit* box = TextBox(this, c.role, x, y, w, h);
      // Wrapped at word boundaries, a rule's layout grows with the square of its length (a 300 KB
      // rule took ten seconds); wrapped anywhere, linearly.
      if (c.wrapAnywhere) box->setWordWrapMode(QTextOption::WrapAnywhere);
      if (!c.caption.empty()) box->setPlainText(Utf8(c.caption).replace(u"\r\n"_qs, u"\n"_qs));
      // Tab goes on to the next control; Ctrl+Tab types a tab instead (eventFilter).
      box->setTabChangesFocus(true);
      box->installEventFilter(this);
      return box;
    }
    case ControlKind::LineBox:
      return LineEdit(this, c.role, x, y, w, h);
    case ControlKind::LogBox: {
      auto* log = PlaceControl<DisplayBox>(this, c.role, x, y, w, h);
      log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      return log;
    }
    case ControlKind::Button: {
      auto* button = PlaceControl<QPushButton>(this, c.role, x, y, w, h);
      button->setText(Utf8(c.caption));
      return button;
    }
    case ControlKind::Timer: {
      auto* timer = new QTimer(this);
      timer->setObjectName(ObjectName(c.role));
      return timer;
    }
    default:  // a label: the main form has no other kind of widget
      break;
  }
  std::string caption(c.caption);
  if (c.withPublisherSite) caption += Cp936ToUtf8(publisherSite);
  QLabel* label = Label(this, c.role, x, y, w, h, caption, Color(c.color));
  switch (c.pointer) {
    case Pointer::Hand:
      label->setCursor(Qt::PointingHandCursor);
      break;
    case Pointer::Help:
      label->setCursor(Qt::WhatsThisCursor);
      break;
    case Pointer::Busy:
      label->setCursor(Qt::BusyCursor);
      break;
    case Pointer::Arrow:
      break;
  }
  if (c.fitFontToText) {
    label->setWordWrap(true);
    new FitOnFirstShow(label);
  }
  if (c.opaque) label->setAutoFillBackground(true);
  return label;
}

void MainWindowForm::Connect(const ControlDescription& c, QObject* made) {
  if (c.event == MainEvent::None) return;
  const auto handle = [this, role = c.role] { logic_.OnEvent(role); };
  switch (c.kind) {
    case ControlKind::Timer:
      connect(static_cast<QTimer*>(made), &QTimer::timeout, this, handle);
      break;
    case ControlKind::Button:
      connect(static_cast<QPushButton*>(made), &QPushButton::clicked, this, handle);
      break;
    case ControlKind::List:
      break;  // a click on its viewport (eventFilter)
    default:  // a press on a label
      made->installEventFilter(this);
      labels_[made] = c.role;
      break;
  }
}

void MainWindowForm::Build(const Text& publisherSite) {
  for (const ControlDescription& c : MainFormControls()) {
    QObject* made = Make(c, publisherSite);
    if (auto* widget = qobject_cast<QWidget*>(made); widget != nullptr && !c.visible) {
      widget->hide();
    }
    Connect(c, made);
  }
  // Tab goes through the controls in reading order.
  QWidget* previous = nullptr;
  for (const ControlId id : kMainTabOrder) {
    auto* widget = findChild<QWidget*>(ObjectName(id));
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
}

bool MainWindowForm::eventFilter(QObject* watched, QEvent* event) {
  if (const auto list = lists_.find(watched); list != lists_.end()) {
    if (event->type() == QEvent::MouseButtonPress) {
      // A press on empty space deselects, as in a report-style list view.
      auto* view = dynamic_cast<ReportList*>(watched->parent());
      const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
      if (view != nullptr && !view->indexAt(pos).isValid()) view->clearSelection();
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        MainFormControl(list->second).event != MainEvent::None) {
      // Selection follows the press; the click is handled on release, after it.
      QTimer::singleShot(0, this, [this, role = list->second] { logic_.OnEvent(role); });
    }
    return false;
  }
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* box = qobject_cast<QPlainTextEdit*>(watched);
    if (box != nullptr && key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
      box->insertPlainText(u"\t"_qs);
      return true;
    }
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  // A label disabled during a run takes no clicks.
  if (event->type() == QEvent::MouseButtonPress && widget != nullptr && widget->isEnabled() &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (const auto label = labels_.find(watched); label != labels_.end()) {
      logic_.OnEvent(label->second);
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quorvel
