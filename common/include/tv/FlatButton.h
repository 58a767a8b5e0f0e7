#pragma once
// The suite's flat owner-drawn button: skin background, a two-pixel bevel (white top and
// left, grey 127 bottom and right, swapped while pressed), caption centred in dark blue,
// grey when disabled.

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace tv
{

class FlatButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FlatButton(const QString& caption = {}, QWidget* parent = nullptr);

    void setBackground(const QColor& color);
    QColor background() const { return background_; }
    // A picture drawn centred in place of (or under) the caption.
    void setPicture(const QPixmap& picture);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    QPixmap picture_;
};

} // namespace tv
