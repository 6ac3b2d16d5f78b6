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

#include "qt/display_box.h"
#include "qt/qt_runtime.h"
#include "qt/qt_text.h"
#include "qt/report_list.h"
#include "text/encoding.h"

namespace quorvel {
namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kBlue(0, 0, 255);

const char* const kHelpText =
    "\r\n\r\n\r\n\r\n  帮助：\r\n\r\n  1.在采集网址框，填写您自己要提交网址的页面地址！\r\n\r\n  "
    "2.在百度API接口地址框，填写您自己的百度提交接口调用地址\r\n\r\n  "
    "3.在网址主域名框，填写您自己的网站主域名，也可以不用填写，如果您的网址已经有包含主域名，"
    "这里就不用填！\r\n\r\n  4.附加协议头可不填和post提交协议头没出错就不要改。\r\n\r\n  "
    "5.采集网址规则，更具自己网站代码来填！（.*?）第一个就是地址，这个是必须的";

const char* const kDefaultHeaderText =
    "User-Agent: curl/7.12.1 \r\nHost: data.zz.baidu.com \r\nContent-Type: text/plain \r\n"
    "Content-Length: 83 ";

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

QLabel* Label(QWidget* parent, MainCtl id, int x, int y, int w, int h, const char* utf8,
              const QColor& color = Qt::black) {
  auto* label = PlaceControl<QLabel>(parent, id, x, y, w, h);
  label->setText(QString::fromUtf8(utf8).replace(u"\r\n"_qs, u"\n"_qs));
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

void MainWindowForm::Build(const Text& publisherSite) {
  auto* list = new ReportList({u"id"_qs, u"dizhi"_qs, u"是否成功"_qs}, this);
  list->setObjectName(ObjectName(MainCtl::LinkList));
  list->setGeometry(8, 8, 224, 424);
  list->setColumnWidth(0, 50);
  list->setColumnWidth(1, 100);
  list->setColumnWidth(2, 70);
  list->viewport()->installEventFilter(this);
  list_ = list->viewport();

  // A rule is one long "word" for the line breaker: wrapped at word boundaries its layout grows
  // with the square of its length (a 300 KB rule took ten seconds); wrapped anywhere, linearly.
  TextBox(this, MainCtl::CollectRule, 240, 8, 168, 80)->setWordWrapMode(QTextOption::WrapAnywhere);
  Label(this, MainCtl::CollectRuleCaption, 240, 72, 168, 16, "采集网址规则");
  auto* headers = TextBox(this, MainCtl::DefaultHeaders, 240, 96, 168, 80);
  headers->setPlainText(QString::fromUtf8(kDefaultHeaderText).replace(u"\r\n"_qs, u"\n"_qs));
  Label(this, MainCtl::DefaultHeadersCaption, 240, 160, 168, 16, "默认post提交协议头");
  LineEdit(this, MainCtl::ExtraHeaders, 240, 180, 168, 32);
  Label(this, MainCtl::ExtraHeadersCaption, 240, 214, 168, 16, "附加协议头可不填");
  LineEdit(this, MainCtl::MainDomain, 240, 233, 168, 32);
  Label(this, MainCtl::MainDomainCaption, 240, 268, 168, 16, "网站主域名地址");
  LineEdit(this, MainCtl::DailyApi, 240, 288, 168, 32)->hide();
  LineEdit(this, MainCtl::WeeklyApi, 240, 288, 168, 32)->hide();
  LineEdit(this, MainCtl::ApiAddress, 240, 288, 168, 32);
  Label(this, MainCtl::ApiCaption, 234, 320, 70, 16, "API接口地址");
  Label(this, MainCtl::ChooseDaily, 306, 320, 38, 16, "熊掌天", kGreen)
      ->setCursor(Qt::PointingHandCursor);
  Label(this, MainCtl::ChooseWeekly, 348, 320, 44, 16, "熊掌周", kBlue)
      ->setCursor(Qt::PointingHandCursor);
  Label(this, MainCtl::ChooseWebmaster, 393, 320, 25, 16, "站长", kRed)
      ->setCursor(Qt::PointingHandCursor);
  LineEdit(this, MainCtl::CollectUrl, 236, 341, 176, 32);
  Label(this, MainCtl::CollectUrlCaption, 240, 376, 168, 16, "采集网址");
  Label(this, MainCtl::HelpLink, 236, 400, 36, 32, "帮助", kRed)->setCursor(Qt::WhatsThisCursor);
  auto* button = PlaceControl<QPushButton>(this, MainCtl::SubmitButton, 280, 400, 96, 32);
  button->setText(u"提 交"_qs);
  Label(this, MainCtl::SaveLink, 379, 398, 36, 32, "保存", kRed)->setCursor(Qt::BusyCursor);
  auto* log = PlaceControl<DisplayBox>(this, MainCtl::PageLog, 416, 8, 208, 424);
  log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LineEdit(this, MainCtl::SettingsBuffer, 568, 8, 56, 72)->hide();
  auto* help = Label(this, MainCtl::HelpPanel, 120, 72, 416, 232, kHelpText);
  help->setWordWrap(true);
  help->setAutoFillBackground(true);  // the panel covers the middle column while shown
  help->hide();
  new FitOnFirstShow(help);
  Label(this, MainCtl::HelpClose, 488, 80, 40, 24, "关闭", kRed)->hide();
  Label(this, MainCtl::StatusLine, 0, 432, 632, 18, "标签");
  const std::string maker = "官方网址：" + Cp936ToUtf8(publisherSite);
  Label(this, MainCtl::PublisherSite, 417, 435, 216, 24, maker.c_str(), kRed)->hide();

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
