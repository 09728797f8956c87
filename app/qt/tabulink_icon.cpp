/*
 * Paints the application icon from shapes at the size asked, and gathers several sizes into one
 * QIcon. A single painter is scaled from a 64-unit grid, so the drawing helpers work in grid units
 * and know nothing of pixels. They run from back to front, tile, table, network, as each may cover
 * what is already there.
 */
#include "app/qt/tabulink_icon.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

#include "app/dialog_resources.h"

namespace {

// The picture is laid out on a 64 by 64 grid and scaled to the size asked.
constexpr double kGrid = 64.0;

const QColor kTileTop(0x2a, 0x7a, 0x8c);
const QColor kTileBottom(0x15, 0x3f, 0x52);
const QColor kPaper(0xf4, 0xf1, 0xe8);
const QColor kHeader(0xf2, 0xa5, 0x3a);
const QColor kRule(0x9a, 0xa8, 0xae);
const QColor kEdge(0xff, 0xd9, 0x8a);
const QColor kNode(0xf2, 0xa5, 0x3a);
const QColor kNodeRim(0x7a, 0x3e, 0x0c);

void drawTile(QPainter& painter) {
  // Runs from 2 to 62, the tile's own top and bottom, so both end colours are reached.
  QLinearGradient shade(0, 2, 0, 62);
  shade.setColorAt(0, kTileTop);
  shade.setColorAt(1, kTileBottom);
  painter.setPen(Qt::NoPen);
  painter.setBrush(shade);
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
}

// The table: a header band over three rows of two columns.
void drawTable(QPainter& painter) {
  QPainterPath sheet;
  sheet.addRoundedRect(QRectF(7, 13, 25, 38), 3, 3);
  painter.setPen(Qt::NoPen);
  painter.fillPath(sheet, kPaper);
  painter.save();
  // Clipping gives the square header band the sheet's rounded top corners; restore() then lifts
  // the clip.
  painter.setClipPath(sheet);
  painter.fillRect(QRectF(7, 13, 25, 9), kHeader);
  painter.restore();
  painter.setPen(QPen(kRule, 1.4));
  for (const double y : {31.5, 41.5}) painter.drawLine(QPointF(9, y), QPointF(30, y));
  painter.drawLine(QPointF(17, 24), QPointF(17, 49));
}

// The network the rows become, linked to the table by a dotted line.
void drawNetwork(QPainter& painter) {
  const QPointF nodes[] = {{47, 15}, {56, 31}, {48, 49}, {40, 32}};
  // Pairs of indexes into `nodes`: {0, 3} joins 47, 15 to 40, 32.
  const int edges[][2] = {{0, 3}, {1, 3}, {2, 3}, {0, 1}, {1, 2}};
  painter.setPen(QPen(kEdge, 2.4, Qt::SolidLine, Qt::RoundCap));
  for (const auto& edge : edges) painter.drawLine(nodes[edge[0]], nodes[edge[1]]);
  painter.setPen(QPen(kEdge, 2.4, Qt::DotLine, Qt::RoundCap));
  painter.drawLine(QPointF(33, 32), nodes[3]);
  painter.setPen(QPen(kNodeRim, 1.5));
  painter.setBrush(kNode);
  // Drawn after the lines, so the discs cover their ends.
  for (const QPointF& node : nodes) painter.drawEllipse(node, 4.6, 4.6);
}

}  // namespace

QImage drawTabulinkIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so the ground has to be cleared first.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Size 32 gives a factor of 0.5, which puts the tile at pixels 1 to 31.
  painter.scale(size / kGrid, size / kGrid);
  drawTile(painter);
  drawTable(painter);
  drawNetwork(painter);
  return image;
}

QIcon loadIconResource(int iconId) {
  QIcon icon;
  // Other ids get a null icon.
  if (iconId != kIconApplication) return icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(drawTabulinkIcon(size)));
  return icon;
}
