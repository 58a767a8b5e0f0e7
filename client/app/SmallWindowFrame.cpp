/*
 * Gives small windows their flags, fixed size and a position within the main window's screen.
 */
#include "SmallWindowFrame.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tv::client
{

Qt::WindowFlags smallWindowFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
}

void makeSmallWindow(QWidget* window, const QSize& inside)
{
    // Closing deletes the window, so a plain pointer to it must not be used afterwards.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFixedSize(inside);
}

void placeOverMain(QWidget* window, const QWidget* main, const QPoint& at)
{
    if (!main)
        return;
    QPoint pos = main->mapToGlobal(at);
    if (const QScreen* screen = main->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize frame = window->frameGeometry().size().expandedTo(window->size());
        // The inner maximum keeps the upper bound from falling below the lower one, which
        // std::clamp requires; an oversized window starts at the left edge.
        pos.setX(
            std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - frame.width())));
        pos.setY(
            std::clamp(pos.y(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
    }
    window->move(pos);
}

} // namespace tv::client
