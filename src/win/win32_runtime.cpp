/*
 * Win32Runtime maps each Form to its top window and each ControlId to the child with its dialog
 * item id. Writes are handed to bridge_.WriteTo as closures keyed by control, and reads run
 * through bridge_.OnWindowThread. Single-line edit boxes have their text mirrored into the bridge
 * after each change, and GetText tries that mirror first. Text set into an edit box is remembered
 * together with what the box then shows, so unchanged text reads back as given. List views hold no
 * items: TellListCount reports the count and FillListCell copies each cell's text when the control
 * asks.
 */
#include "win/win32_runtime.h"

#include <algorithm>
#include <cwchar>

#include "win/control_ids.h"
#include "win/form_window.h"
#include "win/win_text.h"

namespace quorvel::win {
namespace {

// The length is only a size hint; the string is cut to what GetWindowText actually copied, so a
// failed call (0) yields an empty string.
std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

std::u16string Utf16(const std::wstring& text) { return {text.begin(), text.end()}; }

// The class name is compared ignoring case.
bool IsEdit(HWND window) {
  wchar_t name[16] = {};
  ::GetClassNameW(window, name, 16);
  return ::lstrcmpiW(name, L"Edit") == 0;
}

bool IsMultiLine(HWND edit) { return (::GetWindowLongPtrW(edit, GWL_STYLE) & ES_MULTILINE) != 0; }

// A multi-line edit box breaks lines only at CR LF; a lone LF (a page's usual line end) is shown
// as a break too. What the program gets back is what it gave (RememberGiven).
std::wstring ShownInMultiLine(std::wstring text) {
  std::wstring shown;
  shown.reserve(text.size());
  // A LF not preceded by CR gets one: "a LF b CR LF c" becomes "a CR LF b CR LF c", so text
  // already in CR LF form is not doubled.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) shown.push_back(L'\r');
    shown.push_back(text[i]);
  }
  return shown;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessageW(window, message, wParam, lParam);
}

}  // namespace

Win32Runtime::Win32Runtime() = default;
Win32Runtime::~Win32Runtime() { BeginShutdown(); }

void Win32Runtime::RegisterForm(Form form, HWND window) { forms_[form] = window; }

// After this, FormWindow and Control give null for the form, so any later write to its controls
// does nothing.
void Win32Runtime::UnregisterForm(Form form) {
  forms_.erase(form);
  ForgetForm(form);
}

HWND Win32Runtime::FormWindow(Form form) const {
  const auto it = forms_.find(form);
  return it != forms_.end() ? it->second : nullptr;
}

HWND Win32Runtime::Control(ControlId id) const {
  HWND form = FormWindow(id.form);
  // GetDlgItem gives null when the form has no child with that id.
  return form != nullptr ? ::GetDlgItem(form, DialogItemId(id)) : nullptr;
}

// The key pairs the given text with the box's text as read back, so the line ends the box now
// shows are part of it.
void Win32Runtime::RememberGiven(ControlId id, const Text& text, HWND edit) {
  ShellRuntime::RememberGiven(id, text, Utf16(WindowText(edit)));
}

// While the box still shows exactly what was set, the given text comes back; once edited, the
// box's own text is converted.
Text Win32Runtime::EditText(ControlId id, HWND edit) const {
  const std::wstring shown = WindowText(edit);
  if (std::optional<Text> given = Given(id, Utf16(shown))) return *std::move(given);
  return FromWide(shown);
}

void Win32Runtime::Mirror(ControlId id, HWND edit) {
  if (IsMultiLine(edit)) return;
  bridge_.MirrorLine(id, EditText(id, edit));
}

void Win32Runtime::EditChanged(ControlId edit) {
  if (HWND w = Control(edit)) Mirror(edit, w);
}

Text Win32Runtime::GetText(ControlId id) {
  // Otherwise it reads on the window thread: an edit box through EditText, other controls as plain
  // text, a missing control as empty.
  if (std::optional<Text> text = bridge_.MirroredLine(id)) return *std::move(text);
  return bridge_.OnWindowThread([&]() -> Text {
    HWND w = Control(id);
    if (w == nullptr) return {};
    if (IsEdit(w)) return EditText(id, w);
    return FromWide(WindowText(w));
  });
}

void Win32Runtime::SetText(ControlId id, const Text& text) {
  bridge_.WriteTo(id, [=, this] {
    HWND w = Control(id);
    if (w == nullptr) return;
    const bool edit = IsEdit(w);
    const std::wstring shown =
        edit && IsMultiLine(w) ? ShownInMultiLine(ToWide(text)) : ToWide(text);
    ::SetWindowTextW(w, shown.c_str());
    // Remembering comes after SetWindowTextW because the key includes what the box then shows;
    // Mirror comes last so it reads through that memory.
    if (edit) {
      RememberGiven(id, text, w);
      Mirror(id, w);
    }
  });
}

void Win32Runtime::SetVisible(ControlId id, bool visible) {
  bridge_.WriteTo(id, [=, this] {
    // SW_SHOWNA shows the control without activating it.
    if (HWND w = Control(id)) ::ShowWindow(w, visible ? SW_SHOWNA : SW_HIDE);
  });
}

void Win32Runtime::SetEnabled(ControlId id, bool enabled) {
  bridge_.WriteTo(id, [=, this] {
    HWND w = Control(id);
    if (w == nullptr) return;
    // Disabling the control with the focus (提 交 for a run) would leave the focus nowhere, and
    // Tab would move nothing: the focus goes on to the next control first.
    if (!enabled && ::GetFocus() == w) {
      // If w is the only tab stop, the search can return w itself; then the focus stays.
      HWND next = ::GetNextDlgTabItem(::GetParent(w), w, FALSE);
      if (next != nullptr && next != w) ::SetFocus(next);
    }
    ::EnableWindow(w, enabled ? TRUE : FALSE);
  });
}

void Win32Runtime::BringToFront(ControlId id) {
  bridge_.WriteTo(id, [=, this] {
    HWND w = Control(id);
    if (w == nullptr) return;
    ::SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  });
}

int Win32Runtime::Left(ControlId id) {
  return bridge_.OnWindowThread([&] {
    HWND w = Control(id);
    if (w == nullptr) return 0;
    RECT r{};
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    // GetWindowRect gives screen pixels and the mapping makes them relative to the parent;
    // ScaleToForm converts to 96-dpi form pixels, so at 144 dpi, 150 becomes 100.
    return ScaleToForm(r.left);
  });
}

void Win32Runtime::SetLeft(ControlId id, int x) {
  bridge_.WriteTo(id, [=, this] {
    HWND w = Control(id);
    if (w == nullptr) return;
    // Only x is converted; the current top is kept as read, so the control moves sideways only.
    RECT r{};
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(w, nullptr, ScaleToScreen(x), r.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  });
}

int Win32Runtime::WindowWidth(Form form) {
  return bridge_.OnWindowThread([&] {
    HWND w = FormWindow(form);
    RECT r{};
    if (w == nullptr || !::GetWindowRect(w, &r)) return 0;
    return ScaleToForm(r.right - r.left);
  });
}

void Win32Runtime::SetTimerPeriod(ControlId timer, int milliseconds) {
  bridge_.WriteTo(timer, [=, this] {
    HWND form = FormWindow(timer.form);
    if (form == nullptr) return;
    // The timer runs on the form's top window under the control's dialog item id, so WM_TIMER
    // reaches the form with that id; a period of zero or less kills it.
    const auto id = static_cast<UINT_PTR>(DialogItemId(timer));
    if (milliseconds <= 0) {
      ::KillTimer(form, id);
    } else {
      ::SetTimer(form, id, static_cast<UINT>(milliseconds), nullptr);
    }
  });
}

void Win32Runtime::SetProgress(ControlId bar, int position) {
  bridge_.WriteTo(bar, [=, this] {
    if (HWND w = Control(bar)) Send(w, PBM_SETPOS, static_cast<WPARAM>(position));
  });
}

void Win32Runtime::SetBarColor(ControlId bar, std::uint32_t rgb) {
  bridge_.WriteTo(bar, [=, this] {
    HWND w = Control(bar);
    if (w == nullptr) return;
    const COLORREF color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    Send(w, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(color));
  });
}

void Win32Runtime::ScheduleListCount(ControlId list) {
  // operator[] inserts the clock's epoch for a list not yet told, so its first count goes out at
  // once.
  const std::chrono::steady_clock::time_point told = countTold_[KeyOf(list)];  // never: the epoch
  // Counts are told at most once per kListCountPeriodMs; within the period the telling is deferred
  // through bridge_.Later under the list's item id.
  if (std::chrono::steady_clock::now() - told >= std::chrono::milliseconds(kListCountPeriodMs)) {
    TellListCount(list);
  } else {
    bridge_.Later(static_cast<UINT_PTR>(DialogItemId(list)), kListCountPeriodMs,
                  [this, list] { TellListCount(list); });
  }
}

void Win32Runtime::TellListCount(ControlId list) {
  HWND control = Control(list);
  if (control == nullptr) return;
  const std::optional<ListStore::Shown> shown = Lists().Show(list);
  // An absent or unchanged count sends nothing and leaves the last-told time as it was.
  if (!shown || !shown->changed) return;
  countTold_[KeyOf(list)] = std::chrono::steady_clock::now();
  // The control asks for the texts it shows (FillListCell) right away.
  Send(control, LVM_SETITEMCOUNT, shown->count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

void Win32Runtime::ShowListItems(ControlId list, bool cleared) {
  if (cleared) {
    bridge_.WriteTo(list, [this, list] {
      if (HWND w = Control(list)) Send(w, LVM_DELETEALLITEMS);  // also forgets the selection
    });
  } else {
    bridge_.WriteTo(list, [this, list] { ScheduleListCount(list); });
  }
}

void Win32Runtime::ShowListCell(ControlId list, int item, int /*column*/) {
  bridge_.WriteTo(list, [this, list, item] {
    // Both bounds are the item, so the whole row is redrawn; the column is ignored.
    if (HWND w = Control(list)) Send(w, LVM_REDRAWITEMS, static_cast<WPARAM>(item), item);
  });
}

int Win32Runtime::ListSelection(ControlId list) {
  return bridge_.OnWindowThread([&] {
    HWND w = Control(list);
    if (w == nullptr) return -1;
    // Searching from -1 finds the first selected item; -1 means none, also when the control is
    // missing.
    return static_cast<int>(Send(w, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  });
}

void Win32Runtime::FillListCell(ControlId list, NMLVDISPINFOW& request) {
  LVITEMW& item = request.item;
  if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return;
  const std::wstring text = ToWide(Lists().GetText(list, item.iItem, item.iSubItem));
  // Longer text is cut to leave room for the terminator: with cchTextMax 260, at most 259
  // characters are copied.
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
  std::wmemcpy(item.pszText, text.data(), count);
  item.pszText[count] = L'\0';
}

void Win32Runtime::Append(ControlId edit, const Text& text) {
  bridge_.WriteTo(edit, [=, this] {
    HWND w = Control(edit);
    if (w == nullptr) return;
    ForgetGiven(edit);  // the box now shows more than it was given
    const std::wstring shown = IsMultiLine(w) ? ShownInMultiLine(ToWide(text)) : ToWide(text);
    // The caret goes to the end and the text replaces that empty selection, so it is added without
    // resetting the box.
    const auto end = static_cast<WPARAM>(::GetWindowTextLengthW(w));
    Send(w, EM_SETSEL, end, static_cast<LPARAM>(end));
    Send(w, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(shown.c_str()));
    Send(w, EM_SCROLLCARET);
    Mirror(edit, w);
  });
}

}  // namespace quorvel::win
