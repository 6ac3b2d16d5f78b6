#pragma once
// The whole program as one object: global initialisation in the constructor, the exit routine in
// Shutdown(). main() and the GUI tests both start the program through it.
#include <functional>
#include <memory>

class QWidget;

namespace quorvel {

class Program {
 public:
  Program();
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Builds MainWindow, runs its created sequence and shows it. `beforeShow` sees the window
  // between the two (the start-up benchmark hooks its first paint there).
  void Start(const std::function<void(QWidget*)>& beforeShow = {});
  // The exit routine: late calls from workers return at once; process-wide objects are released.
  void Shutdown();

  class QtRuntime& Runtime();
  class MainWindowForm& Window();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quorvel
