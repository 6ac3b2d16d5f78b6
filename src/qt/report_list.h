#pragma once
// The report-style list view: a header and rows of three texts. Rows live in a plain vector
// behind a table model, so appending a row costs the same at row 50,000 as at row 1, and the view
// lays out only what is visible (a tree widget re-lays every item, which froze the window for
// long lists).
#include <QAbstractTableModel>
#include <QTableView>
#include <array>
#include <vector>

namespace quorvel {

class ReportListModel final : public QAbstractTableModel {
 public:
  static constexpr int kColumns = 3;

  ReportListModel(const std::array<QString, kColumns>& headers, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  int AppendRow();
  // Writing a row that does not exist does nothing; reading one gives empty text.
  void SetText(int row, int column, const QString& text);
  QString Text(int row, int column) const;
  void Clear();

 private:
  std::array<QString, kColumns> headers_;
  std::vector<std::array<QString, kColumns>> rows_;
};

class ReportList final : public QTableView {
 public:
  ReportList(const std::array<QString, ReportListModel::kColumns>& headers, QWidget* parent);

  ReportListModel& Rows() { return *model_; }
  // Index of the first selected row, -1 for none.
  int SelectedRow() const;

 private:
  ReportListModel* model_;
};

}  // namespace quorvel
