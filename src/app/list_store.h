#pragma once
// The items of the window's report lists, kept apart from the list controls (a Qt table model, a
// Win32 virtual list view) so that a worker's list calls need no round trip to the window's
// thread: a run reads and writes an item per link, and each round trip waited for the window to
// carry out everything queued before it. The controls only show what is here; each shell tells its
// control the new count (Show) and which shown items changed.
#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "app/controls.h"
#include "text/text.h"

namespace quorvel {

class ListStore {
 public:
  static constexpr int kColumns = 3;

  // Window thread, as the form makes the control: calls on a list not added do nothing.
  void Add(ControlId list);
  void Forget(Form form);

  // Any thread. The new item's 0-based index; nothing for a list that is not there.
  std::optional<int> Insert(ControlId list);
  // Whether the cell exists, and in `shown` whether its control shows the item already (and so
  // must draw it again).
  bool SetText(ControlId list, int item, int column, const Text& text, bool& shown);
  // Empty text for an item, column or list that does not exist.
  Text GetText(ControlId list, int item, int column) const;
  int Count(ControlId list) const;
  // Whether the list is there. Its control shows no item from now on.
  bool Clear(ControlId list);

  // Window thread, as the control is told: the item count it shows from now on.
  struct Shown {
    std::size_t count = 0;
    bool cleared = false;  // the items it showed are gone (the count may have grown again since)
    bool changed = false;  // cleared, or another count than it was told last
  };
  std::optional<Shown> Show(ControlId list);

 private:
  using Key = std::pair<Form, std::uint8_t>;
  static Key KeyOf(ControlId id) { return {id.form, id.index}; }
  using Row = std::array<Text, kColumns>;
  struct List {
    std::vector<Row> rows;
    std::size_t shown = 0;  // the item count its control has been told
    bool cleared = false;   // since the control was last told
  };

  mutable std::mutex mutex_;
  std::map<Key, List> lists_;  // guarded by mutex_
};

}  // namespace quorvel
