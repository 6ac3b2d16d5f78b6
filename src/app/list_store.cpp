/*
 * Keeps each report list's rows behind one mutex, keyed by form and role, so any thread can
 * insert, read and write cells, while the window's thread asks Show how far its control has fallen
 * behind. A call on a list never added, or forgotten, fails softly: nothing, false, empty text or
 * zero.
 */
#include "app/list_store.h"

namespace quorvel {

void ListStore::Add(ControlId list) {
  std::lock_guard lock(mutex_);
  // Adding a list again replaces it with an empty one, dropping its rows and its shown count.
  lists_[KeyOf(list)] = List{};
}

void ListStore::Forget(Form form) {
  std::lock_guard lock(mutex_);
  std::erase_if(lists_, [form](const auto& entry) { return entry.first.first == form; });
}

std::optional<int> ListStore::Insert(ControlId list) {
  std::lock_guard lock(mutex_);
  const auto it = lists_.find(KeyOf(list));
  if (it == lists_.end()) return std::nullopt;
  it->second.rows.emplace_back();
  return static_cast<int>(it->second.rows.size()) - 1;
}

bool ListStore::SetText(ControlId list, int item, int column, const Text& text, bool& shown) {
  std::lock_guard lock(mutex_);
  shown = false;
  const auto it = lists_.find(KeyOf(list));
  if (it == lists_.end() || item < 0 || static_cast<std::size_t>(item) >= it->second.rows.size() ||
      column < 0 || column >= kColumns) {
    return false;
  }
  it->second.rows[static_cast<std::size_t>(item)][static_cast<std::size_t>(column)] = text;
  // A row the control was already told about must be redrawn now; rows past `shown` appear with
  // the next Show.
  shown = static_cast<std::size_t>(item) < it->second.shown;
  return true;
}

Text ListStore::GetText(ControlId list, int item, int column) const {
  std::lock_guard lock(mutex_);
  const auto it = lists_.find(KeyOf(list));
  if (it == lists_.end() || item < 0 || static_cast<std::size_t>(item) >= it->second.rows.size() ||
      column < 0 || column >= kColumns) {
    return {};
  }
  return it->second.rows[static_cast<std::size_t>(item)][static_cast<std::size_t>(column)];
}

int ListStore::Count(ControlId list) const {
  std::lock_guard lock(mutex_);
  const auto it = lists_.find(KeyOf(list));
  return it == lists_.end() ? 0 : static_cast<int>(it->second.rows.size());
}

bool ListStore::Clear(ControlId list) {
  std::lock_guard lock(mutex_);
  const auto it = lists_.find(KeyOf(list));
  if (it == lists_.end()) return false;
  it->second.rows.clear();
  it->second.rows.shrink_to_fit();
  it->second.shown = 0;
  // Kept until the next Show, so clearing 5 rows and inserting 5 more still reports changed and
  // cleared although the count is the same.
  it->second.cleared = true;
  return true;
}

std::optional<ListStore::Shown> ListStore::Show(ControlId list) {
  std::lock_guard lock(mutex_);
  const auto it = lists_.find(KeyOf(list));
  if (it == lists_.end()) return std::nullopt;
  List& l = it->second;
  const Shown shown{.count = l.rows.size(),
                    .cleared = l.cleared,
                    .changed = l.cleared || l.shown != l.rows.size()};
  l.shown = l.rows.size();
  l.cleared = false;
  return shown;
}

}  // namespace quorvel
