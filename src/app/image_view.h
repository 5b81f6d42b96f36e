#pragma once

#include "covers/picture.h"

#include <QImage>
#include <QWidget>

namespace jz {

// Shows a decoded picture scaled to fit the widget with its aspect ratio
// kept (enlarged as well as reduced), placed at the top left.
class TImageView : public QWidget {
  Q_OBJECT

 public:
  explicit TImageView(QWidget* parent = nullptr);

  void SetPicture(const TPicture& picture);
  void SetImage(const QImage& image);
  void Clear();

  const QImage& Image() const { return image_; }
  bool HasPicture() const { return !image_.isNull(); }
  // Where the picture is drawn inside the widget.
  QRect PictureRect() const;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage image_;
};

// A picture's raster as a QImage (a copy that owns its pixels).
QImage ToQImage(const TPicture& picture);

}  // namespace jz
