/*
 * Shows the program's modal dialogs and hands back what the user chose. Each method builds its
 * dialog on the stack with parent_ as parent, runs it with exec(), which blocks the caller in a
 * nested event loop until the dialog closes, and then reads the result. The plain message boxes go
 * through ShowBox, and both save dialogs through Save. The methods that pick a file or folder
 * return an empty string when the user cancels, so callers must test for that before using the
 * path.
 */
#include "app/qt_dialogs.h"

#include "app/app_texts.h"
#include "app/image_view.h"
#include "covers/picture_file.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace jz {

// Descriptions and patterns alternate, so the loop takes them in pairs and drops a last part that
// has no partner: "A|*.a;*.b|B" gives only "A (*.a *.b)". An empty filter splits into one empty
// part and gives an empty list.
QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    out << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return out;
}

namespace {

QString KindCaption(TMessageKind kind) {
  switch (kind) {
    case TMessageKind::Warning: return QStringLiteral("Warnung");
    case TMessageKind::Error: return QStringLiteral("Fehler");
    case TMessageKind::Information: return QStringLiteral("Information");
  }
  // Reached only by a value outside the three enumerators, since each case above returns.
  return {};
}

QMessageBox::Icon KindIcon(TMessageKind kind) {
  switch (kind) {
    case TMessageKind::Warning: return QMessageBox::Warning;
    case TMessageKind::Error: return QMessageBox::Critical;
    case TMessageKind::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

// The picture open dialog's preview: the picked file decoded by our own
// picture loader, so it shows exactly what the program would use.
class TPicturePreview : public QWidget {
 public:
  explicit TPicturePreview(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 0, 0);
    image_ = new TImageView(this);
    // A fixed square keeps the dialog's layout steady while pictures of different sizes are
    // picked.
    image_->setFixedSize(160, 160);
    size_ = new QLabel(this);
    layout->addWidget(image_);
    layout->addWidget(size_);
    layout->addStretch();
  }
  void Show(const QString& path) {
    // Both widgets are emptied first, so a folder, an empty path or a file that fails to decode
    // leaves a blank preview rather than the previous picture.
    image_->Clear();
    size_->clear();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    TCoreResult<TPicture> picture = LoadPictureFile(path);
    if (!picture) return;
    size_->setText(QStringLiteral("%1x%2").arg(picture.Value().Width).arg(picture.Value().Height));
    image_->SetPicture(picture.Value());
  }

 private:
  TImageView* image_;
  QLabel* size_;
};

}  // namespace

void TQtDialogs::Message(TMessageKind kind, const QString& text) {
  ShowBox(parent_, KindIcon(kind), KindCaption(kind), text);
}

// Shows a short text above a scrollable, read-only list of details. The widgets made with new
// belong to the dialog on the stack and go with it.
void TQtDialogs::Report(TMessageKind kind, const QString& text, const QString& details) {
  QDialog dialog(parent_);
  dialog.setObjectName(QStringLiteral("ReportDialog"));
  dialog.setWindowTitle(KindCaption(kind));
  auto* layout = new QVBoxLayout(&dialog);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(&dialog);
  const int iconSize = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
  const QStyle::StandardPixmap pixmap = kind == TMessageKind::Warning ? QStyle::SP_MessageBoxWarning
                                        : kind == TMessageKind::Error ? QStyle::SP_MessageBoxCritical
                                                                      : QStyle::SP_MessageBoxInformation;
  icon->setPixmap(dialog.style()->standardIcon(pixmap, nullptr, &dialog).pixmap(iconSize, iconSize));
  icon->setAlignment(Qt::AlignTop);
  auto* label = new QLabel(text, &dialog);
  label->setObjectName(QStringLiteral("ReportText"));
  label->setWordWrap(true);
  top->addWidget(icon);
  top->addWidget(label, 1);
  layout->addLayout(top);
  auto* area = new QPlainTextEdit(details, &dialog);
  area->setObjectName(QStringLiteral("ReportDetails"));
  area->setReadOnly(true);
  // Without wrapping, each line of details takes one row, which the height computed from the line
  // count below relies on.
  area->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(area, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(buttons);

  // As tall as the lines need, up to half the screen; the area scrolls beyond.
  const QFontMetrics metrics(area->font());
  // Counts separators plus one, so empty details still get the height of one row.
  const qsizetype lines = details.count(u'\n') + 1;
  QSize screenSize(1024, 768);
  // parent_ is a QPointer and turns null once the widget is destroyed; the primary screen then
  // serves, and 1024x768 remains if there is no screen at all.
  if (const QScreen* screen = parent_ ? parent_->screen() : QGuiApplication::primaryScreen()) {
    screenSize = screen->availableGeometry().size();
  }
  const int screenHeight = screenSize.height();
  // The count is capped at 40 before the cast, so a huge report cannot overflow the product. With
  // a line spacing of 16, 3 lines want 60 pixels and 40 or more want 652, which a 768 pixel high
  // screen cuts to 384.
  const int wanted = static_cast<int>(std::min<qsizetype>(lines, 40)) * metrics.lineSpacing() + 12;
  area->setMinimumHeight(std::min(wanted, screenHeight / 2));
  dialog.setMaximumHeight(screenHeight - 40);  // room for the title bar
  dialog.resize(std::min(640, screenSize.width() - 40), dialog.sizeHint().height());
  dialog.exec();
}

bool TQtDialogs::ConfirmOkAbort(const QString& text) {
  QMessageBox box(QMessageBox::Information, KindCaption(TMessageKind::Information), text,
                  QMessageBox::Ok | QMessageBox::Abort, parent_);
  // Escape and the window's close button count as Abort, so only a click on Ok returns true.
  box.setEscapeButton(QMessageBox::Abort);
  return box.exec() == QMessageBox::Ok;
}

void TQtDialogs::StandardError(const QString& text) {
  ShowBox(parent_, QMessageBox::Critical, QString::fromUtf8(texts::kMainCaption), text);
}

void TQtDialogs::LibraryError(const QString& text) {
  ShowBox(parent_, QMessageBox::Critical, QStringLiteral("Error"), text);
}

QString TQtDialogs::OpenPicture(const QString& initialFolder) {
  QFileDialog dialog(parent_);
  dialog.setOption(QFileDialog::DontUseNativeDialog);  // the preview needs Qt's own dialog
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("Bilder (*.jpg *.jpeg *.jfif *.png *.bmp)"),
                         QStringLiteral("JPEG (*.jpg *.jpeg *.jfif)"), QStringLiteral("PNG (*.png)"),
                         QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("Alle Dateien (*)")});
  if (!initialFolder.isEmpty()) dialog.setDirectory(initialFolder);
  auto* preview = new TPicturePreview(&dialog);
  // Qt's own dialog lays itself out in a grid; the preview goes into a new column at its right
  // edge and spans all existing rows.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
  }
  // Fires whenever the highlighted entry changes, before anything is accepted, so folders arrive
  // here too and Show has to filter them out.
  QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) { preview->Show(path); });
  dialog.resize(820, 460);  // room for the file list beside the preview
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

// Shared by the playlist and cover dialogs. It only returns the chosen path and writes nothing
// itself.
QString TQtDialogs::Save(const TSaveRequest& request, bool confirmOverwrite, bool resizable) {
  QFileDialog dialog(parent_);
  // Set before the other properties, because Qt expects the choice between native and own dialog
  // to be made first.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt's option is phrased negatively, hence the inversion.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
  dialog.setNameFilters(QtNameFilters(request.Filter));
  dialog.setDefaultSuffix(request.DefaultExtension);
  if (!request.InitialFolder.isEmpty()) dialog.setDirectory(request.InitialFolder);
  // A proposed name is only a name: a delimiter in it (an artist "AC/DC")
  // must not send the dialog to another folder.
  QString name = request.FileName;
  name.replace(u'/', u'_');
  if (!name.isEmpty()) dialog.selectFile(name);
  if (!resizable) dialog.setSizeGripEnabled(false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

// No overwrite question is asked, so the returned path may name an existing file.
QString TQtDialogs::SavePlaylist(const TSaveRequest& request) {
  return Save(request, false, false);
}

QString TQtDialogs::SaveCover(const TSaveRequest& request) {
  return Save(request, true, true);
}

QString TQtDialogs::PickFolder(const QString& title, const QString& initialFolder) {
  QFileDialog dialog(parent_, title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // Read-only: no button or menu entry that creates, renames or deletes folders.
  dialog.setOption(QFileDialog::ReadOnly);
  // A start folder that has since vanished is ignored, and the dialog opens at its default place.
  if (!initialFolder.isEmpty() && QFileInfo(initialFolder).isDir()) dialog.setDirectory(initialFolder);
  // The button is looked up by the object name it has inside Qt's own dialog; if no such child is
  // found, nothing is hidden and the read-only option still applies.
  if (auto* newFolder = dialog.findChild<QWidget*>(QStringLiteral("newFolderButton"))) newFolder->hide();
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void TQtDialogs::OpenUrl(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

}  // namespace jz
