#pragma once
// The report-style list view: a header and rows of three texts. The rows live in the run time's
// ListStore, where workers read and write them without waiting for this thread; the table model
// only shows them, and the view lays out only what is visible (a tree widget re-lays every item,
// which froze the window for long lists).
#include <QAbstractTableModel>
#include <QTableView>
#include <array>
#include <vector>

#include "app/list_store.h"

namespace quorvel {

class ReportListModel final : public QAbstractTableModel {
 public:
  static constexpr int kColumns = ListStore::kColumns;

  // Shows the items `store` keeps for `list`.
  ReportListModel(const std::array<QString, kColumns>& headers, ListStore& store, ControlId list,
                  QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Shows the store's items as they are now: new ones appended, or all anew after a clear.
  void CatchUp();
  // A shown item's text changed.
  void CellChanged(int row, int column);
  // What the view shows in a cell: empty for one that does not exist.
  QString Text(int row, int column) const;

 private:
  std::array<QString, kColumns> headers_;
  ListStore& store_;
  ControlId list_;
  int shown_ = 0;  // the rows the view has been told of
};

class ReportList final : public QTableView {
 public:
  ReportList(const std::array<QString, ReportListModel::kColumns>& headers, ListStore& store,
             ControlId list, QWidget* parent);

  ReportListModel& Rows() { return *model_; }
  // Index of the first selected row, -1 for none.
  int SelectedRow() const;

 private:
  ReportListModel* model_;
};

}  // namespace quorvel
