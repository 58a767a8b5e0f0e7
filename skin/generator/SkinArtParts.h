/*
 * Declares the painting functions that the skin's name table combines into finished pictures.
 * Those taking a QImage paint a whole item and can serve as table entries, directly or through a
 * lambda that supplies the remaining arguments. Those taking a QPainter add one shape to a picture
 * the caller has already begun, so several can be combined in it.
 */
#pragma once
// The renderers the skin module's drawings are assembled from, one file per family.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace tvskin::art
{

// LampArt.cpp
void lamp(QImage& image, const QColor& colour, bool lit);
void tack(QPainter& p, const QColor& head, double needle);
void pin(QImage& image, const QColor& head, bool pinned);
void windowPin(QImage& image, bool pinned);
// Frames count from 0; the skin's table asks for 0 to 6.
void spinner(QImage& image, int frame);

// GlyphArt.cpp
void envelope(QPainter& p, const QRectF& r, const QColor& paper, const QColor& line, bool open);
void globe(QPainter& p, const QPointF& c, double r);
void microphone(QPainter& p, const QPointF& top, double scale, const QColor& body);
void speaker(QPainter& p, const QPointF& at, const QColor& body, bool waves);
// Goes on top of a glyph already painted, so it has to be called after it.
void slash(QPainter& p, const QPointF& a, const QPointF& b);
void house(QPainter& p);
void page(QPainter& p, const QRectF& r, bool lines);
void bubble(QPainter& p, const QRectF& r, const QColor& fill, bool tailLeft, Qt::PenStyle style);
void arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& colour);
// Receives the full item name and tells the glyphs apart by it.
void popupGlyph(QPainter& p, const QString& name);

// LabelArt.cpp
void statusPill(QImage& image, int status, int pixels);
void stamp(QImage& image, const QColor& colour, const QString& label, int glyph);
void messageImage(QImage& image, bool voice, bool fresh);

// PanelArt.cpp
void header(QImage& image);
void columnBackground(QImage& image);
void checkBoxes(QImage& image);
void flag(QPainter& p, const QRectF& r, const QColor& colour, bool mark);
void productTag(QImage& image);
void visitorMarker(QImage& image);
void folderIcon(QImage& image);
void tagIcon(QImage& image);
void siteImage(QImage& image, bool web);
void splitterMark(QImage& image);
void volumeChannel(QImage& image);

// EditorArt.cpp
void editorCommand(QPainter& p, int which, const QPointF& at, double size);
void editorToolbar(QImage& image);
void categoryFace(QImage& image);
void splitPattern(QImage& image);

} // namespace tvskin::art
