#pragma once

#include <QAbstractTableModel>

#include <functional>

namespace jz {

class TFolderState;

// The rows of the file list over the folder state's records: row i is
// record i, with the columns "Interpret", "Titel", "Album", "Dateiname" and
// "Dauer". The model keeps no copy; the window tells it when the records
// change.
class TAudioFileModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TAudioFileModel(const TFolderState& state, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Runs change, which replaces every record, as one reset of the model.
  void Reset(const std::function<void()>& change);
  // Runs removal, which removes record `row`, as the removal of that row.
  void RemoveRow(int row, const std::function<void()>& removal);

  // The text of a cell as the list shows it.
  QString CellText(int row, int column) const;

 private:
  const TFolderState& state_;
};

}  // namespace jz
