#pragma once
// MainWindow's widgets, built in code at the places and sizes of the form, each named by its
// form name. Mouse presses on the clickable labels, clicks in the list, the button and the timer
// are handed to the logic in app/main_window_logic.
#include <QWidget>

#include "app/main_window_logic.h"

namespace quorvel {

class QtRuntime;
struct ControlDescription;

class MainWindowForm final : public QWidget {
 public:
  // The outer 640 x 480 of a fixed-border window with a title bar leaves this client area.
  static constexpr int kClientWidth = 634;
  static constexpr int kClientHeight = 452;

  // `publisherSite` is shown (hidden) after "官方网址：".
  MainWindowForm(QtRuntime& runtime, MainWindowLogic& logic, const Text& publisherSite);
  ~MainWindowForm() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build(const Text& publisherSite);
  QWidget* Make(const ControlDescription& c, const Text& publisherSite);

  QtRuntime& runtime_;
  MainWindowLogic& logic_;
  QWidget* list_ = nullptr;
};

}  // namespace quorvel
