/*
 * Builds small MP3, JPEG and PNG files in memory, sends made-up mouse and key events to widgets,
 * and runs the main window under test control. A test writes its files to dir_, puts the answers
 * it wants into dialogs_, calls Open, then acts through helpers such as ClickRow, Click and Pick
 * and reads back what the widgets show. Open has to come before the helpers that look up widgets,
 * since they search form_, which is null until then. Events are delivered synchronously, so their
 * handlers have run when a helper returns.
 */
#pragma once

#include "app/image_view.h"
#include "app/main_form.h"
#include "covers/jpeg_codec.h"
#include "covers/png_codec.h"
#include "scripted_dialogs.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"
#include "support/taglib_pictures.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeView>

#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <memory>
#include <ostream>
#include <vector>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << "{";
  // The first item gets no comma before it: two items a and b print as {"a", "b"}, an empty list
  // as {}.
  for (qsizetype i = 0; i < list.size(); ++i) *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
  *os << "}";
}

namespace jz::test {

// ---- fixture files ----

inline QByteArray Audio(int frames = 40) {
  // At 1152 samples a frame and 44100 Hz, the default 40 frames last about 1.04 s.
  return MpegFrames(MpegFrameFormat(1, 3, 128, 44100), frames);
}

inline TPicture SolidPicture(int width, int height, quint8 r = 200, quint8 g = 60, quint8 b = 30) {
  TPicture p;
  p.Allocate(width, height);
  for (int y = 0; y < height; ++y) {
    quint8* row = p.Row(y);
    for (int x = 0; x < width; ++x) {
      // Pixels are three bytes each in the order red, green, blue: x = 2 fills bytes 6 to 8 of the
      // row.
      row[3 * x] = r;
      row[3 * x + 1] = g;
      row[3 * x + 2] = b;
    }
  }
  return p;
}

inline QByteArray JpegBytes(int width, int height) {
  QByteArray out;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so compiles only in a
  // void function.
  EXPECT_TRUE(EncodeJpeg(SolidPicture(width, height), 90, out).Ok());
  return out;
}

inline QByteArray PngBytes(int width, int height) {
  QByteArray out;
  EXPECT_TRUE(EncodePng(SolidPicture(width, height, 20, 90, 200), out).Ok());
  return out;
}

struct TPictureFrameData {
  quint8 Type;
  QByteArray Mime;
  QString Description;
  QByteArray Bytes;
};

// An MP3 file with a version 2.3 tag holding the texts (empty ones left out)
// and the pictures, followed by MPEG frames.
inline QByteArray TaggedMp3(const QString& artist, const QString& title, const QString& album,
                            const std::vector<TPictureFrameData>& pictures = {}) {
  TID3Builder tag(3);
  if (!artist.isEmpty()) tag.Text("TPE1", artist);
  if (!title.isEmpty()) tag.Text("TIT2", title);
  if (!album.isEmpty()) tag.Text("TALB", album);
  // Pictures keep the order of the vector, which the test of the picture list counts on.
  for (const TPictureFrameData& p : pictures) tag.Frame("APIC", PictureContent(3, p.Mime, p.Type, p.Description, p.Bytes));
  tag.Padding(512);
  return tag.Build() + Audio();
}

// ---- reading back with TagLib ----

inline QString TagLibTitle(const QString& path) {
  TagLib::MPEG::File file(QFile::encodeName(path).constData());
  // An unreadable file and one without an ID3v2 tag both give a null string.
  if (!file.isValid() || !file.hasID3v2Tag()) return {};
  return QString::fromStdWString(file.ID3v2Tag()->title().toWString());
}

// ---- input as the user makes it ----
// (Sent through the application like QTest does, without linking QtTest.)

inline void MouseClick(QWidget* widget, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF local(pos);
  const QPointF global(widget->mapToGlobal(pos));
  // The buttons argument is the state after the event: left held on the press, none on the
  // release.
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
  QApplication::sendEvent(widget, &release);
}

inline void MouseClick(QWidget* widget) {
  MouseClick(widget, widget->rect().center());
}

inline void KeyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &release);
}

// Records a label's text each time the label is painted (a text that is
// set and replaced before a paint is never seen).
class TPaintRecorder : public QObject {
 public:
  explicit TPaintRecorder(QLabel* label) : label_(label) { label->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint) {
      // Repaints of an unchanged text are dropped, but a text that returns is kept: A, A, B, A is
      // recorded as A, B, A.
      if (Painted.isEmpty() || Painted.last() != label_->text()) Painted << label_->text();
    }
    // False passes the event on, so the label still paints itself.
    return false;
  }
  QStringList Painted;

 private:
  QLabel* label_;
};

// ---- the window ----

// A main window on scripted dialogs, shown (which runs FormShow).
class TWindowFixture : public ::testing::Test {
 protected:
  void Open(const QStringList& arguments, const QString& programPath = QString()) {
    TMainForm::TOptions options;
    options.Arguments = arguments;
    options.ProgramPath = programPath;
    form_ = std::make_unique<TMainForm>(dialogs_, options);
    form_->show();
    // Handles the events that showing has queued before the test looks at the window.
    QApplication::processEvents();
  }
  // Destroys the window while the members of a derived fixture still exist; they would otherwise
  // go before form_.
  void TearDown() override { form_.reset(); }

  template <typename T>
  T* Find(const char* name) const {
    T* widget = form_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QTreeView* List() const { return Find<QTreeView>("LVAudioFiles"); }
  int RowCount() const { return List()->model()->rowCount(); }
  QString Cell(int row, int column) const { return List()->model()->index(row, column).data().toString(); }
  QComboBox* Candidates() const { return Find<QComboBox>("cbFoundCovers"); }
  QComboBox* Existing() const { return Find<QComboBox>("cbExistingPictures"); }
  TImageView* CoverImage() const { return Find<TImageView>("CoverImage"); }
  TImageView* TagImage() const { return Find<TImageView>("Id3TagImage"); }
  QString DimensionsText() const { return Find<QLabel>("LblCoverDimensions")->text(); }
  QString FolderText() const { return Find<QLineEdit>("EditCurrentDir")->text(); }

  QStringList ComboItems(QComboBox* combo) const {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
  QStringList Column(int column) const {
    QStringList out;
    for (int i = 0; i < RowCount(); ++i) out << Cell(i, column);
    return out;
  }
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < RowCount(); ++i) {
      // Rows come out ascending, whatever the order of the clicks.
      if (List()->selectionModel()->isRowSelected(i, {})) rows.push_back(i);
    }
    return rows;
  }
  // A click on a row, as the user makes it (Control adds to the selection).
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QModelIndex index = List()->model()->index(row, 0);
    ASSERT_TRUE(index.isValid());
    // visualRect is relative to the viewport, so the row has to be scrolled into view before its
    // centre can be clicked.
    List()->scrollTo(index);
    MouseClick(List()->viewport(), List()->visualRect(index).center(), modifiers);
  }
  void Click(const char* buttonName) { MouseClick(Find<QPushButton>(buttonName)); }
  // The user picks item index of the combo box.
  void Pick(QComboBox* combo, int index) {
    // setCurrentIndex does not emit activated, which Qt keeps for the user's choice, so it is
    // emitted by hand. Picking the index that is already current therefore still counts as a
    // choice.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  void Trigger(const char* actionName) {
    QAction* action = form_->findChild<QAction*>(QString::fromLatin1(actionName));
    ASSERT_NE(action, nullptr) << actionName;
    action->trigger();
  }

  TTempDir dir_;
  TScriptedDialogs dialogs_;
  std::unique_ptr<TMainForm> form_;
};

}  // namespace jz::test
