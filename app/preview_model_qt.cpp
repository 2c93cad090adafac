/*
 * Table model over the shared preview list. Rows are exposed only up to shown_, which Grow moves
 * forward with insert notifications, and each cell reads its entry from the list when asked.
 * Column 0 is the path without the root's leading bytes, decoded as a file name. Column 1 is the
 * replacement count, right-aligned.
 */
#include "app/preview_model_qt.h"

#include <QFile>

PreviewModel::PreviewModel(std::shared_ptr<const PreviewList> list, size_t rootLength,
                           QObject* parent)
    : QAbstractTableModel(parent), list_(std::move(list)), rootLength_(rootLength) {}

void PreviewModel::Grow() {
  const int size = static_cast<int>(list_->Size());
  // With nothing new it returns early, since an insert whose last row lies before its first is not
  // a valid range.
  if (size == shown_) return;
  beginInsertRows(QModelIndex(), shown_, size - 1);
  shown_ = size;
  endInsertRows();
}

int PreviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

int PreviewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole && index.column() == 1) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole) return {};
  const PreviewEntry entry = list_->At(static_cast<size_t>(index.row()));
  if (index.column() == 1) return entry.replacements;
  return QFile::decodeName(QByteArray::fromStdString(entry.path.substr(rootLength_)));
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return section == 0 ? QStringLiteral("File") : QStringLiteral("Replacements");
}
