// The list items workers read and write without the window's thread, and what a list control is
// told to show of them.
#include "app/list_store.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quorvel {
namespace {

const ControlId kList = MainCtl::LinkList;

TEST(ListStoreTest, ItemsAndCellsOfAKnownListOnly) {
  ListStore store;
  bool shown = true;
  EXPECT_EQ(store.Insert(kList), std::nullopt);  // not added: nothing happens
  EXPECT_FALSE(store.SetText(kList, 0, 0, Text("x"), shown));
  EXPECT_FALSE(store.Clear(kList));

  store.Add(kList);
  EXPECT_EQ(store.Insert(kList), 0);
  EXPECT_EQ(store.Insert(kList), 1);
  EXPECT_TRUE(store.SetText(kList, 1, 2, Text("200 OK"), shown));
  EXPECT_FALSE(shown);  // the control has not been told of the item yet
  EXPECT_EQ(store.GetText(kList, 1, 2), Text("200 OK"));
  EXPECT_EQ(store.Count(kList), 2);
  struct Cell {
    int item, column;
  };
  for (const Cell c : {Cell{2, 0}, Cell{-1, 0}, Cell{0, 3}, Cell{0, -1}}) {
    EXPECT_FALSE(store.SetText(kList, c.item, c.column, Text("x"), shown)) << c.item << c.column;
    EXPECT_EQ(store.GetText(kList, c.item, c.column), Text()) << c.item << c.column;
  }
  EXPECT_EQ(store.GetText(MainCtl::PageLog, 0, 0), Text());

  store.Forget(Form::Update);
  EXPECT_EQ(store.Count(kList), 2);
  store.Forget(Form::Main);
  EXPECT_EQ(store.Count(kList), 0);
  EXPECT_EQ(store.Insert(kList), std::nullopt);
}

TEST(ListStoreTest, TheControlIsToldNewItemsAndClears) {
  ListStore store;
  EXPECT_EQ(store.Show(kList), std::nullopt);
  store.Add(kList);
  const auto told = [&] {
    const std::optional<ListStore::Shown> s = store.Show(kList);
    return std::vector<std::size_t>{s->count, s->cleared ? 1u : 0u, s->changed ? 1u : 0u};
  };
  EXPECT_EQ(told(), (std::vector<std::size_t>{0, 0, 0}));
  store.Insert(kList);
  store.Insert(kList);
  EXPECT_EQ(told(), (std::vector<std::size_t>{2, 0, 1}));
  EXPECT_EQ(told(), (std::vector<std::size_t>{2, 0, 0}));  // nothing new since

  bool shown = false;
  EXPECT_TRUE(store.SetText(kList, 1, 1, Text("a"), shown));
  EXPECT_TRUE(shown);  // shown items must be drawn again

  // Cleared and refilled to the same count before the control heard of it: still a clear.
  store.Clear(kList);
  EXPECT_TRUE(store.SetText(kList, store.Insert(kList).value(), 1, Text("b"), shown));
  EXPECT_FALSE(shown);
  store.Insert(kList);
  EXPECT_EQ(told(), (std::vector<std::size_t>{2, 1, 1}));
  EXPECT_EQ(store.GetText(kList, 0, 1), Text("b"));
  EXPECT_EQ(told(), (std::vector<std::size_t>{2, 0, 0}));
  store.Clear(kList);  // and emptied for good
  EXPECT_EQ(told(), (std::vector<std::size_t>{0, 1, 1}));
}

TEST(ListStoreTest, WorkersInsertAtOnceWithoutLosingAnItem) {
  ListStore store;
  store.Add(kList);
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&store, w] {
      bool shown = false;
      for (int i = 0; i < 500; ++i) {
        const int item = store.Insert(kList).value();
        store.SetText(kList, item, 0, Text(std::to_string(w)), shown);
        EXPECT_FALSE(store.GetText(kList, item, 0).empty());
      }
    });
  }
  for (int i = 0; i < 100; ++i) store.Show(kList);
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(store.Count(kList), 2000);
  EXPECT_EQ(store.Show(kList)->count, 2000u);
}

}  // namespace
}  // namespace quorvel
