/*
 * Loads the seven frames once; after that the timer only advances counter_ and asks for a repaint,
 * and paintEvent draws the frame that the counter gives.
 */
#include "BusyPicture.h"

#include "tv/Skin.h"

#include <QPainter>

namespace tv::reg
{

BusyPicture::BusyPicture(const tv::Skin& skin, QWidget* parent) : QWidget(parent)
{
    for (int i = 0; i < kFrames; ++i)
        frames_[size_t(i)] = skin.picture(QStringLiteral("GP_0%1").arg(i + 1));
    setFixedSize(25, 25);
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        ++counter_;
        update();
    });
}

void BusyPicture::start()
{
    // From -1 the first tick makes counter_ 0, so GP_01 shows for two intervals before GP_02.
    counter_ = -1;
    timer_.start();
}

void BusyPicture::stop()
{
    timer_.stop();
}

void BusyPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(rect(), frames_[size_t(frame())]);
}

} // namespace tv::reg
