#pragma once
// The left column items of the main window, shared by its building and its layout.

#include "tv/FlatButton.h"

#include <QPainter>

#include <functional>

namespace tv::client
{

// An item of the left column: a label that becomes a flat button under the mouse.
class LeftItem : public FlatButton
{
public:
    LeftItem(const QString& caption, QWidget* parent, std::function<void()> hover)
        : FlatButton(caption, parent), hover_(std::move(hover))
    {
        setAttribute(Qt::WA_Hover);
    }

protected:
    void enterEvent(QEnterEvent* e) override
    {
        if (hover_)
            hover_();
        FlatButton::enterEvent(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        if (underMouse() || isDown()) {
            FlatButton::paintEvent(e);
            return;
        }
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect().adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    std::function<void()> hover_;
};

} // namespace tv::client
