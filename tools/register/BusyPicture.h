#pragma once
// The 25 by 25 picture in the registration window's corner: still while the window waits for
// the user, turning through the skin pictures GP_01 to GP_07 every 100 ms while a server
// exchange runs.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>

namespace tv
{
class Skin;
}

namespace tv::reg
{

class BusyPicture : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFrames = 7;
    static constexpr int kStepMs = 100;

    BusyPicture(const tv::Skin& skin, QWidget* parent = nullptr);

    void start();
    void stop();
    bool running() const { return timer_.isActive(); }
    // How many steps the picture has taken since start().
    int steps() const { return counter_ + 1; }
    // The picture shown now (0 for GP_01).
    int frame() const { return counter_ < 0 ? 0 : counter_ % kFrames; }

    QSize sizeHint() const override { return {25, 25}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QPixmap, kFrames> frames_;
    QTimer timer_;
    int counter_ = -1;
};

} // namespace tv::reg
