// UpdateWindow as it shows on the screen: its pixels are read back from the window after it has
// painted. The frames' insides have the window's background (not the black of a never-painted
// area) and each figure stands on one line, whole.
#include "win/update_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "win/form_window.h"
#include "win/message_loop.h"
#include "win/win32_runtime.h"

namespace quorvel::win {
namespace {

// The client area's pixels as 0x00RRGGBB, row by row.
class Pixels {
 public:
  explicit Pixels(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    width_ = client.right;
    height_ = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER),
                      .biWidth = width_,
                      .biHeight = -height_,  // top row first
                      .biPlanes = 1,
                      .biBitCount = 32,
                      .biCompression = BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // What the window and its controls have painted: without DCX_CLIPCHILDREN the controls'
    // pixels come along.
    HDC screen = ::GetDCEx(window, nullptr, DCX_CACHE);
    HDC memory = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width_, height_, screen, 0, 0, SRCCOPY);
    ::GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    pixels_.assign(first,
                   first + static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(window, screen);
    ::DeleteObject(bitmap);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  COLORREF At(int x, int y) const {
    const std::uint32_t p = pixels_[static_cast<std::size_t>(y * width_ + x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// A control's rectangle in its window's client area.
RECT PlaceOf(HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

TEXTMETRICW MetricsOf(HWND control) {
  HDC dc = ::GetDC(control);
  HGDIOBJ old =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  return metrics;
}

// The width one line of the control's text needs in its font.
int NeededWidth(HWND control) {
  wchar_t text[64] = {};
  ::GetWindowTextW(control, text, 64);
  HDC dc = ::GetDC(control);
  HGDIOBJ old =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT need{};
  ::DrawTextW(dc, text, -1, &need, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  return need.right - need.left;
}

bool PaintPending(HWND window) {
  if (::GetUpdateRect(window, nullptr, FALSE)) return true;
  for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetUpdateRect(child, nullptr, FALSE)) return true;
  }
  return false;
}

class UpdateWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = MakeUpdateForm(runtime_);
    ASSERT_NE(form_, nullptr);
    // The figures as a download of a 3.2 MB program shows them.
    runtime_.SetText(UpdateCtl::FileSize, "3216.51 KB");
    runtime_.SetText(UpdateCtl::Received, "3216.51 KB");
    runtime_.SetText(UpdateCtl::Speed, "1234.56 KB/s");
    ::ShowWindow(form_->Handle(), SW_SHOWNOACTIVATE);
    ProcessMessagesUntil([this] { return !PaintPending(form_->Handle()); },
                         std::chrono::steady_clock::now() + std::chrono::seconds(20));
    ASSERT_FALSE(PaintPending(form_->Handle()));
  }

  HWND Control(UpdateCtl id) const { return form_->Control(id); }

  Win32Runtime runtime_;
  std::unique_ptr<FormWindow> form_;
};

TEST_F(UpdateWindowTest, FramesShowTheWindowBackgroundInside) {
  const Pixels pixels(form_->Handle());
  const COLORREF background = ::GetSysColor(COLOR_BTNFACE);
  for (const UpdateCtl frame : {UpdateCtl::Frame, UpdateCtl::FiguresFrame}) {
    SCOPED_TRACE(std::string(FormName(frame)));
    HWND box = Control(frame);
    // Inside the etched line, which runs through the middle of the caption's height at the top.
    RECT inside = PlaceOf(box);
    const int edge = 4;
    inside.left += edge;
    inside.right -= edge;
    inside.bottom -= edge;
    inside.top += MetricsOf(box).tmHeight / 2 + edge;
    // The form's outer frame runs past the bottom of the window.
    inside.right = std::min(inside.right, static_cast<LONG>(pixels.Width()));
    inside.bottom = std::min(inside.bottom, static_cast<LONG>(pixels.Height()));
    // Controls above the frame paint their own places.
    std::vector<RECT> above;
    for (HWND c = ::GetWindow(box, GW_HWNDPREV); c != nullptr; c = ::GetWindow(c, GW_HWNDPREV)) {
      if (::IsWindowVisible(c)) above.push_back(PlaceOf(c));
    }
    int checked = 0;
    int wrong = 0;
    std::string first;
    for (int y = inside.top; y < inside.bottom; ++y) {
      for (int x = inside.left; x < inside.right; ++x) {
        bool covered = false;
        for (const RECT& r : above) covered = covered || Inside(r, x, y);
        if (covered) continue;
        ++checked;
        if (pixels.At(x, y) != background) {
          if (wrong++ == 0) {
            first = std::to_string(x) + "," + std::to_string(y) + ": " +
                    std::to_string(pixels.At(x, y));
          }
        }
      }
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(wrong, 0) << "first at " << first << ", background " << background;
  }
}

TEST_F(UpdateWindowTest, FiguresStandOnOneLine) {
  const Pixels pixels(form_->Handle());
  const COLORREF background = ::GetSysColor(COLOR_BTNFACE);
  for (const UpdateCtl figure : {UpdateCtl::FileSize, UpdateCtl::Received, UpdateCtl::Speed}) {
    HWND label = Control(figure);
    const RECT place = PlaceOf(label);
    const int need = NeededWidth(label);
    SCOPED_TRACE(std::string(FormName(figure)) + ": needs " + std::to_string(need) + " of " +
                 std::to_string(place.right - place.left));
    EXPECT_LE(need, place.right - place.left);
    // The text's ink: all within the first line, and as wide as the whole text.
    int lowest = -1;
    int rightmost = -1;
    for (int y = place.top; y < place.bottom; ++y) {
      for (int x = place.left; x < place.right; ++x) {
        if (pixels.At(x, y) == background) continue;
        lowest = std::max(lowest, static_cast<int>(y - place.top));
        rightmost = std::max(rightmost, static_cast<int>(x - place.left));
      }
    }
    EXPECT_GE(lowest, 0) << "no text drawn";
    EXPECT_LT(lowest, MetricsOf(label).tmHeight);
    EXPECT_GE(rightmost, need - 4);
  }
}

}  // namespace
}  // namespace quorvel::win
