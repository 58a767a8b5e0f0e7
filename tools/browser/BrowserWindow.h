#pragma once
// The suite browser's window (class ToveraBrowsr): an address field (control 1010), back,
// forward, reload and stop, the page, and a status line. Other programs drive it with
// winbus: they set the address into 1010 and post 1135 to show it; 1132 hides the window,
// 1133 shows it and brings it to the top, 1131 closes it, 1136 (a presence exchange has
// started) is taken without any visible effect. A geometry message places the window (the
// main client's "Arrange Windows").

#include "tv/PageView.h"
#include "tv/Skin.h"

#include <QMainWindow>
#include <QUrl>

#include <functional>

class QLabel;
class QLineEdit;

namespace tv
{
class FlatButton;
}

namespace tv::browser
{

// What the user typed or another program set, as an address: "http://" is added to a bare
// host, "C:/Tovera/..." and other local paths become file: addresses. Empty when nothing
// usable is there.
QUrl addressFromText(const QString& text);

class BrowserWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit BrowserWindow(const Skin& skin, QWidget* parent = nullptr);

    // winbus: set-text of a control, a command.
    void setControlText(int control, const QString& text);
    void handleCommand(int id);

    // Places the window: its frame's top-left corner at frame's, the whole window, frame
    // included, frame's size (never below the window's minimum size).
    void place(const QRect& frame);

    // Shows the address in the address field.
    void go();
    void open(const QUrl& url);

    PageView* pageView() const { return view_; }
    QString addressText() const;
    QString statusText() const;

    // Where links to other sites and mail addresses go: the desktop's browser and mail
    // program unless a test says otherwise. The opener says through `done` whether a
    // program took the address; an http address that none took is shown here instead.
    using ExternalOpener = std::function<void(const QUrl&, std::function<void(bool taken)> done)>;
    void setExternalOpener(ExternalOpener opener);
    // An opener that always takes the address.
    void setExternalOpener(std::function<void(const QUrl&)> opener);

signals:
    void closeAsked();

private:
    void onTitle(const QString& title);
    void onFinished(const QUrl& url, bool ok, const QString& message);
    void setStatus(const QString& text);
    void updateButtons();
    void openOutside(const QUrl& url);

    PageView* view_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLabel* status_ = nullptr;
    FlatButton* back_ = nullptr;
    FlatButton* forward_ = nullptr;
    FlatButton* reload_ = nullptr;
    FlatButton* stop_ = nullptr;
    FlatButton* goButton_ = nullptr;
    ExternalOpener external_;
};

} // namespace tv::browser
