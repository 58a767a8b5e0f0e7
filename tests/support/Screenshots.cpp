/*
 * Saves a window's picture as the widget paints itself and, under xcb, a second one cut from the
 * screen. Both go to screenshotsDir(), which is created on demand.
 */
#include "Screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace tvtest
{

QString screenshotsDir()
{
    const QString dir = qEnvironmentVariable("TOVERA_SCREENSHOTS_DIR");
    return dir.isEmpty() ? QStringLiteral(TOVERA_TEST_ROOT "/../screenshots") : dir;
}

bool saveScreenshots(QWidget* window, const QString& name)
{
    QDir().mkpath(screenshotsDir());
    bool saved = window->grab().save(screenshotsDir() + QLatin1Char('/') + name + ".png");
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->screen()) {
        // Until the window is exposed, the screen area may still show what was there before.
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        QTest::qWait(300); // the window manager's frame and the last repaint
        const QRect frame = window->frameGeometry();
        const QImage screen =
            window->screen()
                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .toImage();
        // save() stands first so that this picture is written even when the first one failed.
        saved = screen.save(screenshotsDir() + QLatin1Char('/') + name + "-x11.png") && saved;
    }
    return saved;
}

} // namespace tvtest
