/*
 * A slider that draws itself and reports through applied only the positions meant for the device.
 * Setting the value from code moves the thumb without emitting it.
 */
#include "VolumeSlider.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <qdrawutil.h>

namespace tv::messages
{

VolumeSlider::VolumeSlider(const QPixmap& channel, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), channel_(channel)
{
    setRange(0, 255);
    setPageStep(32);
    setToolTip(QStringLiteral("Adjust the speakers volume"));
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Qt emits actionTriggered after sliderPosition() has moved but before value() follows, so
        // the position is the one to pass on.
        if (action == SliderPageStepAdd || action == SliderPageStepSub)
            emit applied(sliderPosition());
    });
    connect(this, &QAbstractSlider::sliderReleased, this,
            [this] { emit applied(sliderPosition()); });
}

void VolumeSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const int h = 8;
    // In a slider 30 high the channel covers y 11 to 18, centred, while the thumb below is 26 high
    // and 9 wide around the handle's centre.
    const QRect channel(groove.left() + 2, height() / 2 - h / 2, groove.width() - 4, h);
    if (!channel_.isNull())
        p.drawPixmap(channel, channel_);
    qDrawShadePanel(&p, channel.adjusted(-1, -1, 1, 1), palette(), true, 1);
    // The thumb: a small raised box.
    const QRect thumb(handle.center().x() - 4, 2, 9, height() - 4);
    p.fillRect(thumb, palette().button());
    qDrawShadePanel(&p, thumb, palette(), false, 2);
}

} // namespace tv::messages
