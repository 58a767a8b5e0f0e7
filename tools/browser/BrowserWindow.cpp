/*
 * Builds the browser's window around a PageView and keeps the address field, title, status line
 * and buttons in step with it. An address, typed or set over winbus, passes from the field through
 * go() and addressFromText() to open(), which loads http and file addresses in the view and hands
 * https, mailto and ftp to openOutside(). The view's signals carry the results back. The outside
 * opener answers through a callback, possibly later, and an http address it turns down is loaded
 * in the view after all.
 */
#include "BrowserWindow.h"

#include "tv/ProgramFrame.h"

#include "tv/FlatButton.h"
#include "tv/ShowInBrowser.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tv::browser
{

namespace
{
const QString kName = QStringLiteral("Tovera Browser");

// Page addresses of the personal web server read page^nickname^number.
QString shown(const QUrl& url)
{
    // Changes the display only: addressFromText() encodes each ^ as %5E again when go() reads the
    // field.
    return url.toDisplayString().replace(QStringLiteral("%5E"), QStringLiteral("^"));
}
} // namespace

QUrl addressFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // "C:/Tovera/Help/help11.htm", "c:\Tovera\www\MyPage.htm": the install folder's files.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    // Has to come before the scheme test, which would take the drive letter in "c:/Tovera" for a
    // scheme named c.
    if (drive.match(t).hasMatch())
        return QUrl(QStringLiteral("file:///") + QString(t).replace(u'\\', u'/'));
    if (t.startsWith(u'/'))
        return QUrl::fromLocalFile(t);
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const bool hasScheme = scheme.match(t).hasMatch() &&
                           !QRegularExpression(QStringLiteral("^[^/]+:\\d")).match(t).hasMatch();
    QUrl url(hasScheme ? t : QStringLiteral("http://") + t, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    return url;
}

BrowserWindow::BrowserWindow(const Skin& skin, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(windowClass);
    setWindowTitle(kName);
    const QColor background = skin.colour(SkinBackground);
    const QColor text = skin.colour(SkinText);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(central);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, background);
    barPalette.setColor(QPalette::WindowText, text);
    bar->setPalette(barPalette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 5, 6, 5);
    row->setSpacing(4);
    auto button = [&](const QString& caption, const QString& tip) {
        auto* b = new FlatButton(caption, bar);
        b->setBackground(background);
        b->setToolTip(tip);
        b->setMinimumWidth(64);
        row->addWidget(b);
        return b;
    };
    back_ = button(tr("Back"), tr("Go back to the previous page (Alt+Left)"));
    forward_ = button(tr("Forward"), tr("Go forward again (Alt+Right)"));
    reload_ = button(tr("Reload"), tr("Load this page again (F5)"));
    stop_ = button(tr("Stop"), tr("Stop loading (Esc)"));
    row->addSpacing(8);
    auto* label = new QLabel(tr("Address"), bar);
    row->addWidget(label);
    address_ = new QLineEdit(bar);
    address_->setObjectName(QString::number(addressControl));
    address_->setClearButtonEnabled(true);
    address_->setPlaceholderText(tr("Type an address and press Enter"));
    row->addWidget(address_, 1);
    goButton_ = button(tr("Go"), tr("Show the address"));
    goButton_->setMinimumWidth(40);
    column->addWidget(bar);

    view_ = new PageView(central);
    view_->setFrameShape(QFrame::NoFrame);
    column->addWidget(view_, 1);
    setCentralWidget(central);

    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);
    statusBar()->setSizeGripEnabled(true);
    statusBar()->setAutoFillBackground(true);
    statusBar()->setPalette(barPalette);
    setStatus(tr("Ready"));
    view_->setHtml(
        QStringLiteral("<table width=\"100%\" height=\"100%\"><tr><td align=\"center\" "
                       "valign=\"middle\"><p style=\"font-size: 20px; color: #7f7f7f;\">%1</p>"
                       "<p style=\"color: #7f7f7f;\">%2</p></td></tr></table>")
            .arg(kName.toHtmlEscaped(),
                 tr("Product pages and home pages of fellow Tovlets open here.").toHtmlEscaped()));

    external_ = [this](const QUrl& url, std::function<void(bool)> done) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        // xdg-open says by its exit status whether a program of the desktop took the
        // address; on a machine without one it ends with an error.
        auto* opener = new QProcess(this);
        connect(opener, &QProcess::finished, this,
                [opener, done](int code, QProcess::ExitStatus st) {
                    // The window is the parent, but each process is deleted after its answer so
                    // that they do not pile up. deleteLater() is needed because the process is
                    // still emitting its signal here.
                    opener->deleteLater();
                    done(st == QProcess::NormalExit && code == 0);
                });
        connect(opener, &QProcess::errorOccurred, this, [opener, done](QProcess::ProcessError e) {
            // A process that never started sends no finished(), so this is its only answer. Other
            // errors are skipped: a crash also sends finished() with CrashExit, and answering here
            // too would call done twice.
            if (e != QProcess::FailedToStart)
                return;
            opener->deleteLater();
            done(false);
        });
        opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
#else
        done(QDesktopServices::openUrl(url));
#endif
    };

    connect(back_, &QAbstractButton::clicked, view_, &PageView::backward);
    connect(forward_, &QAbstractButton::clicked, view_, &PageView::forward);
    connect(reload_, &QAbstractButton::clicked, view_, &PageView::reload);
    connect(stop_, &QAbstractButton::clicked, view_, &PageView::stop);
    connect(goButton_, &QAbstractButton::clicked, this, &BrowserWindow::go);
    connect(address_, &QLineEdit::returnPressed, this, &BrowserWindow::go);
    connect(new QShortcut(QKeySequence::Back, this), &QShortcut::activated, view_,
            &PageView::backward);
    connect(new QShortcut(QKeySequence::Forward, this), &QShortcut::activated, view_,
            &PageView::forward);
    connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, view_,
            &PageView::reload);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, view_,
            &PageView::stop);

    // Loads started by Back, Forward or the fallback in openOutside() do not pass through go(), so
    // the field takes its text from the view.
    connect(view_, &PageView::loadStarted, this, [this](const QUrl& url) {
        address_->setText(shown(url));
        updateButtons();
    });
    connect(view_, &PageView::loadFinished, this, &BrowserWindow::onFinished);
    connect(view_, &PageView::titleChanged, this, &BrowserWindow::onTitle);
    connect(view_, &PageView::progressText, this, [this](const QString& t) {
        if (!t.isEmpty())
            setStatus(t);
    });
    connect(view_, &PageView::externalLinkRequested, this, &BrowserWindow::openOutside);
    connect(view_, QOverload<const QUrl&>::of(&QTextBrowser::highlighted), this,
            [this](const QUrl& url) {
                // An empty URL means the pointer has left the link. During a load the line keeps
                // its text, so it does not say Done too early. A relative link is resolved against
                // the page: b.htm on a page in /x/ shows as /x/b.htm of that host.
                if (url.isEmpty())
                    setStatus(view_->isLoading() ? status_->text() : tr("Done"));
                else
                    setStatus(view_->url().resolved(url).toDisplayString());
            });
    updateButtons();
}

void BrowserWindow::setExternalOpener(ExternalOpener opener)
{
    external_ = std::move(opener);
}

void BrowserWindow::setExternalOpener(std::function<void(const QUrl&)> opener)
{
    // Reporting true at once keeps openOutside() from loading the address here or setting the
    // failure message.
    external_ = [opener = std::move(opener)](const QUrl& url, std::function<void(bool)> done) {
        opener(url);
        done(true);
    };
}

void BrowserWindow::openOutside(const QUrl& url)
{
    // Set before the opener runs, because an opener that answers at once may replace it with the
    // failure message.
    setStatus(tr("Opening %1 outside the browser").arg(url.toDisplayString()));
    if (!external_)
        return;
    // The answer may come after the window is gone, so the callback holds a guarded pointer rather
    // than this.
    QPointer<BrowserWindow> self(this);
    // A refused http address goes straight to the view and not through openOutside() again, so it
    // is offered only once. Other schemes, https included, end as a status message.
    external_(url, [self, url](bool taken) {
        if (!self || taken)
            return;
        // No program of this computer took it. A page of another site (the service's web
        // site from a product page) is shown here; the rest cannot be.
        if (url.scheme().compare(u"http", Qt::CaseInsensitive) == 0)
            self->view_->load(url);
        else
            self->setStatus(tr("No program of this computer opens %1").arg(url.toDisplayString()));
    });
}

QString BrowserWindow::addressText() const
{
    return address_->text();
}

QString BrowserWindow::statusText() const
{
    return status_->text();
}

void BrowserWindow::setStatus(const QString& text)
{
    status_->setText(text);
}

// Reads everything from the view and keeps no state of its own, so it has to run after each change
// there; loads call it at start and end.
void BrowserWindow::updateButtons()
{
    back_->setEnabled(view_->canGoBack());
    forward_->setEnabled(view_->canGoForward());
    reload_->setEnabled(!view_->url().isEmpty());
    stop_->setEnabled(view_->isLoading());
}

// Only fills the field. Nothing loads until cmdGo follows, so the sender must set the text first.
// Other control numbers are ignored.
void BrowserWindow::setControlText(int control, const QString& text)
{
    if (control == addressControl)
        address_->setText(text);
}

void BrowserWindow::handleCommand(int id)
{
    switch (id) {
    case cmdGo:
        // every page handed to the browser is one the user asked to see
        go();
        bringToFront(this);
        break;
    case cmdHide:
        hide();
        break;
    case cmdShow:
        bringToFront(this);
        break;
    case cmdClose:
        // The signal is emitted even when the window was already hidden, so where
        // connectBrowserEndpoint() has tied it to quit, the command ends the program after cmdHide
        // too.
        close();
        emit closeAsked();
        break;
    case cmdPresenceStarted:
        // A presence exchange has started in the main client: nothing to show for it.
        break;
    default:
        break;
    }
}

void BrowserWindow::place(const QRect& frame)
{
    placeFrame(this, frame);
}

void BrowserWindow::go()
{
    const QUrl url = addressFromText(address_->text());
    if (url.isEmpty()) {
        setStatus(tr("No address to show"));
        return;
    }
    open(url);
}

void BrowserWindow::open(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"file") {
        view_->load(url);
        return;
    }
    if (scheme == u"https" || scheme == u"mailto" || scheme == u"ftp") {
        openOutside(url);
        return;
    }
    // A typed "javascript:x" ends here, named as "javascript:", and the current page stays.
    setStatus(tr("Addresses of the kind \"%1:\" are not shown here").arg(scheme));
}

void BrowserWindow::onTitle(const QString& title)
{
    setWindowTitle(title.isEmpty() ? kName : title + QStringLiteral(" - ") + kName);
}

void BrowserWindow::onFinished(const QUrl& url, bool ok, const QString& message)
{
    address_->setText(shown(url));
    // The message is used only on failure. A 404 answer with a body of its own counts as ok and
    // shows Done.
    setStatus(ok ? tr("Done") : message);
    updateButtons();
}

} // namespace tv::browser
