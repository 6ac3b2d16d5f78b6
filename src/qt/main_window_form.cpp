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
  setWindowTitle(u"Quorvel"_qs);
  setFixedSize(kClientWidth, kClientHeight);
  Build(publisherSite);
  runtime_.RegisterForm(Form::Main, this);
}

MainWindowForm::~MainWindowForm() { runtime_.UnregisterForm(Form::Main); }

// One control of the form's description, made as Qt makes its kind.
QWidget* MainWindowForm::Make(const ControlDescription& c, const Text& publisherSite) {
  const auto [x, y, w, h] = c.place;
  switch (c.kind) {
    case ControlKind::List: {
      std::array<QString, ReportListModel::kColumns> titles;
      for (std::size_t i = 0; i < titles.size(); ++i) titles[i] = Utf8(LinkListColumns()[i].title);
      runtime_.RegisterList(c.role);
      auto* list = new ReportList(titles, runtime_.Lists(), c.role, this);
      list->setObjectName(ObjectName(c.role));
      list->setGeometry(x, y, w, h);
      int index = 0;
      for (const ListColumnDescription& column : LinkListColumns()) {
        list->setColumnWidth(index++, column.width);
      }
      return list;
    }
    case ControlKind::TextBox:
      return TextBox(this, c.role, x, y, w, h);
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
    default:  // a label: the main form has no other kind of widget
      break;
  }
  std::string caption(c.caption);
  if (c.role == MainCtl::HelpPanel) caption = MainHelpText();
  if (c.role == MainCtl::PublisherSite) caption += Cp936ToUtf8(publisherSite);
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
  return label;
}

void MainWindowForm::Build(const Text& publisherSite) {
  for (const ControlDescription& c : MainFormControls()) {
    if (c.kind == ControlKind::Timer) continue;  // made below
    QWidget* widget = Make(c, publisherSite);
    if (!c.visible) widget->hide();
  }
  auto* list = findChild<ReportList*>(ObjectName(MainCtl::LinkList));
  list->viewport()->installEventFilter(this);
  list_ = list->viewport();
  // A rule is one long "word" for the line breaker: wrapped at word boundaries its layout grows
  // with the square of its length (a 300 KB rule took ten seconds); wrapped anywhere, linearly.
  findChild<QPlainTextEdit*>(ObjectName(MainCtl::CollectRule))
      ->setWordWrapMode(QTextOption::WrapAnywhere);
  findChild<QPlainTextEdit*>(ObjectName(MainCtl::DefaultHeaders))
      ->setPlainText(Utf8(DefaultHeaderText()).replace(u"\r\n"_qs, u"\n"_qs));
  auto* help = findChild<QLabel*>(ObjectName(MainCtl::HelpPanel));
  help->setWordWrap(true);
  help->setAutoFillBackground(true);  // the panel covers the middle column while shown
  new FitOnFirstShow(help);
  auto* button = findChild<QPushButton*>(ObjectName(MainCtl::SubmitButton));

  auto* timer = new QTimer(this);
  timer->setObjectName(ObjectName(MainCtl::StatusTimer));
  connect(timer, &QTimer::timeout, this, [this] { logic_.OnStatusTimer(); });
  connect(button, &QPushButton::clicked, this, [this] { logic_.OnSubmit(); });

  for (const MainCtl id :
       {MainCtl::HelpLink, MainCtl::HelpClose, MainCtl::SaveLink, MainCtl::ChooseWebmaster,
        MainCtl::ChooseDaily, MainCtl::ChooseWeekly, MainCtl::StatusLine}) {
    findChild<QLabel*>(ObjectName(id))->installEventFilter(this);
  }

  // Tab goes through the controls in reading order and leaves the text boxes too; Ctrl+Tab types
  // a tab there instead (eventFilter).
  QWidget* previous = nullptr;
  for (const ControlId id : kMainTabOrder) {
    auto* widget = findChild<QWidget*>(ObjectName(id));
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
  for (const MainCtl id : {MainCtl::CollectRule, MainCtl::DefaultHeaders}) {
    auto* box = findChild<QPlainTextEdit*>(ObjectName(id));
    box->setTabChangesFocus(true);
    box->installEventFilter(this);
  }
}

bool MainWindowForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::MouseButtonPress) {
    // A press on empty space deselects, as in a report-style list view.
    auto* list = dynamic_cast<ReportList*>(list_->parent());
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (list != nullptr && !list->indexAt(pos).isValid()) list->clearSelection();
  }
  if (watched == list_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // Selection follows the press; the click is handled on release, after it.
    QTimer::singleShot(0, this, [this] { logic_.OnListClick(); });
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
  if (event->type() != QEvent::MouseButtonPress || widget == nullptr || !widget->isEnabled() ||
      static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
    return QWidget::eventFilter(watched, event);
  }
  const QString name = watched->objectName();
  const auto is = [&](MainCtl id) { return name == ObjectName(id); };
  if (is(MainCtl::ChooseWebmaster))
    logic_.OnChooseAddress(MainCtl::ChooseWebmaster);
  else if (is(MainCtl::ChooseDaily))
    logic_.OnChooseAddress(MainCtl::ChooseDaily);
  else if (is(MainCtl::ChooseWeekly))
    logic_.OnChooseAddress(MainCtl::ChooseWeekly);
  else if (is(MainCtl::HelpLink))
    logic_.OnShowHelp();
  else if (is(MainCtl::HelpClose))
    logic_.OnHideHelp();
  else if (is(MainCtl::SaveLink))
    logic_.OnSave();
  return QWidget::eventFilter(watched, event);
}

}  // namespace quorvel
