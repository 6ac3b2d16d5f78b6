#pragma once
// MainWindow's widgets, built in code from the form's description (app/main_form.h), each named by
// its form name. The events the description names (presses on labels, clicks in the list and on
// the button, the timer's ticks) are handed to the logic in app/main_window_logic.
#include <QWidget>
#include <map>

#include "app/main_window_logic.h"

namespace quorvel {

class QtRuntime;
struct ControlDescription;

class MainWindowForm final : public QWidget {
 public:
  // `publisherSite` is shown (hidden) after "官方网址：".
  MainWindowForm(QtRuntime& runtime, MainWindowLogic& logic, const Text& publisherSite);
  ~MainWindowForm() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build(const Text& publisherSite);
  QObject* Make(const ControlDescription& c, const Text& publisherSite);
  // Hands the control's event, as its kind has it, to MainWindowLogic::OnEvent.
  void Connect(const ControlDescription& c, QObject* made);

  QtRuntime& runtime_;
  MainWindowLogic& logic_;
  // What eventFilter watches: the labels whose presses are events, and the lists' viewports.
  std::map<const QObject*, MainCtl> labels_;
  std::map<const QObject*, MainCtl> lists_;
};

}  // namespace quorvel
