/*
 * Serves the file list as a Qt table model that looks up each cell in the folder state when the
 * view asks for it. Records may therefore change only inside Reset or RemoveRow, which put the
 * change between the begin and end calls Qt needs; otherwise views would keep outdated rows and
 * selections.
 */
#include "app/audio_file_model.h"

#include "app/app_texts.h"
#include "audio/folder_scan.h"
#include "base/file_names.h"
#include "folder/folder_state.h"

namespace jz {

namespace {
// Follows the headings, so it is 5 with the present texts.
constexpr int kColumnCount = static_cast<int>(std::size(texts::kColumns));
}

TAudioFileModel::TAudioFileModel(const TFolderState& state, QObject* parent)
    : QAbstractTableModel(parent), state_(state) {}

int TAudioFileModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : state_.AudioFileCount();
}

int TAudioFileModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QString TAudioFileModel::CellText(int row, int column) const {
  // Checked before the access, because AudioFiles is indexed without a check of its own.
  if (row < 0 || row >= state_.AudioFileCount()) return {};
  const TAudioFile& record = *state_.AudioFiles()[static_cast<std::size_t>(row)];
  switch (column) {
    case 0: return record.Artist;
    case 1: return record.Title;
    case 2: return record.Album;
    case 3: return DisplayFileName(record.FileNamePart());
    case 4: return DurationText(record.Duration);
    default: return {};
  }
}

QVariant TAudioFileModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  if (role == Qt::ToolTipRole) {
    // The full path, for rows whose name column is cut off.
    if (index.column() != 3 || index.row() >= state_.AudioFileCount()) return {};
    return state_.AudioFiles()[static_cast<std::size_t>(index.row())]->FileName;
  }
  return CellText(index.row(), index.column());
}

QVariant TAudioFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount) return {};
  return QString::fromUtf8(texts::kColumns[section]);
}

Qt::ItemFlags TAudioFileModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void TAudioFileModel::Reset(const std::function<void()>& change) {
  beginResetModel();
  change();
  endResetModel();
}

void TAudioFileModel::RemoveRow(int row, const std::function<void()>& removal) {
  // Both bounds are inclusive, so this announces exactly one row, and removal has to take away
  // exactly that record. The announcement comes first, while views can still read the old row.
  beginRemoveRows({}, row, row);
  removal();
  endRemoveRows();
}

}  // namespace jz
