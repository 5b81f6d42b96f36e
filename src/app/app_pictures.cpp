/*
 * Paints the program's two pictures with QPainter onto transparent images. Nearly all lengths are
 * fractions of the requested size, so one drawing serves several sizes. The order of the calls is
 * the layering: what is drawn later covers what came before, as the sleeve covers the left part of
 * the disc.
 */
#include "app/app_pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace jz {

QImage DrawProgramIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it has to be cleared before shapes are blended onto
  // it.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;

  // The disc, sliding out to the right of the sleeve.
  const QPointF centre(s * 0.62, s * 0.5);
  // At size 64 the centre is at x = 39.7 and the radius is 23.0, so the disc ends at 62.7, just
  // inside the image, while the sleeve ends at 43.5.
  const qreal r = s * 0.36;
  QRadialGradient vinyl(centre, r);
  vinyl.setColorAt(0.0, QColor(60, 60, 60));
  vinyl.setColorAt(1.0, QColor(15, 15, 15));
  p.setPen(Qt::NoPen);
  p.setBrush(vinyl);
  p.drawEllipse(centre, r, r);
  // The grooves are 1 pixel wide up to size 64 and grow from there, to 4 pixels at 256.
  p.setPen(QPen(QColor(90, 90, 90), qMax<qreal>(1.0, s / 64.0)));
  p.setBrush(Qt::NoBrush);
  for (qreal f : {0.55, 0.72, 0.88}) p.drawEllipse(centre, r * f, r * f);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 80, 40));
  p.drawEllipse(centre, r * 0.3, r * 0.3);
  p.setBrush(QColor(250, 250, 250));
  p.drawEllipse(centre, r * 0.06, r * 0.06);

  // The sleeve with a little picture on it.
  const QRectF sleeve(s * 0.06, s * 0.12, s * 0.62, s * 0.76);
  QLinearGradient paper(sleeve.topLeft(), sleeve.bottomRight());
  paper.setColorAt(0.0, QColor(70, 130, 200));
  paper.setColorAt(1.0, QColor(30, 70, 140));
  p.setBrush(paper);
  p.setPen(QPen(QColor(20, 40, 80), qMax<qreal>(1.0, s / 48.0)));
  p.drawRoundedRect(sleeve, s * 0.03, s * 0.03);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 200, 60));
  p.drawEllipse(QPointF(sleeve.left() + sleeve.width() * 0.7, sleeve.top() + sleeve.height() * 0.28), s * 0.07,
                s * 0.07);
  QPainterPath hills;
  hills.moveTo(sleeve.left(), sleeve.bottom() - sleeve.height() * 0.15);
  hills.lineTo(sleeve.left() + sleeve.width() * 0.35, sleeve.top() + sleeve.height() * 0.5);
  hills.lineTo(sleeve.left() + sleeve.width() * 0.6, sleeve.bottom() - sleeve.height() * 0.3);
  hills.lineTo(sleeve.left() + sleeve.width() * 0.8, sleeve.top() + sleeve.height() * 0.6);
  hills.lineTo(sleeve.right(), sleeve.bottom() - sleeve.height() * 0.2);
  hills.lineTo(sleeve.right(), sleeve.bottom());
  hills.lineTo(sleeve.left(), sleeve.bottom());
  hills.closeSubpath();
  // The hills run to the sleeve's very edge; the clip holds them one pixel inside it. It stays in
  // force for later drawing, so it comes last.
  p.setClipRect(sleeve.adjusted(1, 1, -1, -1));
  p.setBrush(QColor(40, 160, 90));
  p.drawPath(hills);
  return image;
}

QImage DrawServiceBadge(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Inset by half a pixel so that the smoothed edge stays within the image.
  const QRectF box(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 20, 30));
  p.drawRoundedRect(box, size.height() * 0.25, size.height() * 0.25);
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  // Integer arithmetic: a height of 28 gives 308 / 20 = 15 pixels, and low badges keep at least 8.
  font.setPixelSize(qMax(8, size.height() * 11 / 20));
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, QStringLiteral("last.fm"));
  return image;
}

}  // namespace jz
