// The preview window's list of files: a view over the preview's list, which
// it follows as the list grows, without copies of its own.
#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "app/preview_list.h"

class PreviewModel : public QAbstractTableModel {
 public:
  // rootLength: the bytes of each path that name the job's folder.
  PreviewModel(std::shared_ptr<const PreviewList> list, size_t rootLength, QObject* parent);

  // Shows the entries added since the last call.
  void Grow();

  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::shared_ptr<const PreviewList> list_;
  size_t rootLength_;
  int shown_ = 0;
};
