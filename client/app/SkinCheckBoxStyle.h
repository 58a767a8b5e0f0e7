#pragma once
// Check boxes of item views drawn from the skin's "ChkBox" pictures: three 16 by 16 pictures
// side by side, 0 greyed, 1 unchecked, 2 checked.

#include <QPixmap>
#include <QProxyStyle>

namespace tv::client
{

class SkinCheckBoxStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit SkinCheckBoxStyle(const QPixmap& boxes);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

    static constexpr int kBoxSize = 16;
    // The picture of one state (0, 1 or 2).
    QPixmap box(int state) const;

private:
    QPixmap boxes_;
};

} // namespace tv::client
