/*
 * Turns a decoded picture into an image that the widget owns, and paints it scaled on the next
 * repaint, or nothing while the image is null.
 */
#include "app/image_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace jz {

QImage ToQImage(const TPicture& picture) {
  // A pixel buffer shorter than stride times height would be read past its end.
  if (picture.IsEmpty() || picture.Pixels.size() < picture.Stride() * static_cast<std::size_t>(picture.Height)) {
    return {};
  }
  const QImage view(picture.Pixels.data(), picture.Width, picture.Height, static_cast<qsizetype>(picture.Stride()),
                    QImage::Format_RGB888);
  // The view only borrows the picture's pixels; the copy stays valid after the picture is gone.
  return view.copy();
}

TImageView::TImageView(QWidget* parent) : QWidget(parent) {}

void TImageView::SetPicture(const TPicture& picture) {
  SetImage(ToQImage(picture));
}

void TImageView::SetImage(const QImage& image) {
  image_ = image;
  update();
}

void TImageView::Clear() {
  image_ = QImage();
  update();
}

QRect TImageView::PictureRect() const {
  if (image_.isNull()) return {};
  // A 400 x 200 image in a 300 x 300 widget gives 300 x 150.
  return QRect(QPoint(0, 0), image_.size().scaled(size(), Qt::KeepAspectRatio));
}

void TImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(PictureRect(), image_);
}

void TImageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit clicked();
  QWidget::mousePressEvent(event);
}

}  // namespace jz
