#pragma once
// The speakers' volume slider (0 to 255): the skin's volume picture stretched into its channel.
// `applied` follows page steps and the end of a drag only; line steps and positions during a
// drag change nothing on the device.

#include <QPixmap>
#include <QSlider>

namespace tv::messages
{

class VolumeSlider : public QSlider
{
    Q_OBJECT
public:
    explicit VolumeSlider(const QPixmap& channel, QWidget* parent = nullptr);

signals:
    void applied(int position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap channel_;
};

} // namespace tv::messages
