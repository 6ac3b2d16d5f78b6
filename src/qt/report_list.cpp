#include "qt/report_list.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QStyleOptionHeader>

#include "qt/qt_text.h"

namespace quorvel {

ReportListModel::ReportListModel(const std::array<QString, kColumns>& headers, ListStore& store,
                                 ControlId list, QObject* parent)
    : QAbstractTableModel(parent), headers_(headers), store_(store), list_(list) {}

int ReportListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

int ReportListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return Text(index.row(), index.column());
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  if (role == Qt::DisplayRole) return headers_[static_cast<std::size_t>(section)];
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

void ReportListModel::CatchUp() {
  const std::optional<ListStore::Shown> shown = store_.Show(list_);
  if (!shown || !shown->changed) return;
  const int count = static_cast<int>(shown->count);
  if (shown->cleared || count < shown_) {
    beginResetModel();
    shown_ = count;
    endResetModel();
  } else {
    beginInsertRows({}, shown_, count - 1);
    shown_ = count;
    endInsertRows();
  }
}

void ReportListModel::CellChanged(int row, int column) {
  if (row < 0 || row >= shown_ || column < 0 || column >= kColumns) return;
  const QModelIndex cell = index(row, column);
  Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
}

QString ReportListModel::Text(int row, int column) const {
  if (row < 0 || row >= shown_) return {};
  return ToQString(store_.GetText(list_, row, column));
}

namespace {

// QHeaderView measures a section's title in the bold face of its font (for a highlighted section,
// which this list never shows: highlighting is off). A CJK title then loads the bold CJK face,
// about 3 MB resident at start, for the height the regular face gives as well (a family's faces
// share their line metrics; the widths are set, not measured). So the titles are measured in the
// face they are drawn in.
class ReportHeader final : public QHeaderView {
 public:
  explicit ReportHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // What QTableView gives the header it makes itself.
    setSectionsClickable(true);
    setHighlightSections(true);
  }

 protected:
  QSize sectionSizeFromContents(int logicalIndex) const override {
    ensurePolished();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logicalIndex;
    option.fontMetrics = fontMetrics();
    option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
  }
};

}  // namespace

ReportList::ReportList(const std::array<QString, ReportListModel::kColumns>& headers,
                       ListStore& store, ControlId list, QWidget* parent)
    : QTableView(parent), model_(new ReportListModel(headers, store, list, this)) {
  setHorizontalHeader(new ReportHeader(this));
  setModel(model_);
  setShowGrid(false);
  setWordWrap(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);  // Tab leaves the list, as a report-style list view's does
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int ReportList::SelectedRow() const {
  int first = -1;
  for (const QModelIndex& index : selectionModel()->selectedRows()) {
    if (first < 0 || index.row() < first) first = index.row();
  }
  return first;
}

}  // namespace quorvel
