#include "tv/ProgramFrame.h"
#include "tv/UserRoot.h"

#include "tv/Display.h"
#include "tv/InstallRoot.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace tv
{

CommandTable& CommandTable::command(int id, Run run)
{
    commands_[id] = std::move(run);
    return *this;
}

CommandTable& CommandTable::commands(std::initializer_list<int> ids, std::function<void(int)> run)
{
    for (int id : ids)
        commands_[id] = [run, id] { run(id); };
    return *this;
}

CommandTable& CommandTable::button(int id, QAbstractButton* button)
{
    QPointer<QAbstractButton> b(button);
    commands_[id] = [b] {
        if (b && b->isEnabled())
            b->click();
    };
    return *this;
}

CommandTable& CommandTable::action(int id, QAction* action)
{
    QPointer<QAction> a(action);
    commands_[id] = [a] {
        if (a && a->isEnabled())
            a->trigger();
    };
    return *this;
}

CommandTable& CommandTable::text(int control, Text set)
{
    texts_[control] = std::move(set);
    return *this;
}

CommandTable& CommandTable::edit(int control, QLineEdit* edit)
{
    QPointer<QLineEdit> e(edit);
    return text(control, [e](const QString& t) {
        if (e)
            e->setText(t);
    });
}

CommandTable& CommandTable::list(int control, Text add)
{
    lists_[control] = std::move(add);
    return *this;
}

CommandTable& CommandTable::list(int control, QListWidget* list)
{
    QPointer<QListWidget> l(list);
    return this->list(control, [l](const QString& t) {
        if (l)
            l->addItem(t);
    });
}

bool CommandTable::run(int id) const
{
    const auto it = commands_.find(id);
    if (it == commands_.end())
        return false;
    it->second();
    return true;
}

bool CommandTable::setText(int control, const QString& text) const
{
    const auto it = texts_.find(control);
    if (it == texts_.end())
        return false;
    it->second(text);
    return true;
}

bool CommandTable::addString(int control, const QString& text) const
{
    const auto it = lists_.find(control);
    if (it == lists_.end())
        return false;
    it->second(text);
    return true;
}

namespace
{
template <class Map> std::vector<int> keys(const Map& map)
{
    std::vector<int> out;
    for (const auto& entry : map)
        out.push_back(entry.first);
    return out;
}

} // namespace

std::vector<int> CommandTable::commandIds() const
{
    return keys(commands_);
}

std::vector<int> CommandTable::textControls() const
{
    return keys(texts_);
}

std::vector<int> CommandTable::listControls() const
{
    return keys(lists_);
}

// A frame that another program asks for. The window manager's frame is known once the
// window is shown; before that the whole size goes to the inside, and the frame is placed
// again when it is known.
static void placeFrameNow(QWidget* window, const QRect& frame)
{
    if (window->isMaximized() || window->isFullScreen())
        window->showNormal();
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QPoint offset = inner.topLeft() - outer.topLeft();
    const QSize decoration = outer.size() - inner.size();
    const QSize inside = (frame.size() - decoration)
                             .expandedTo(window->minimumSizeHint())
                             .expandedTo(window->minimumSize())
                             .boundedTo(window->maximumSize());
    window->setGeometry(QRect(frame.topLeft() + offset, inside));
}
void placeFrame(QWidget* window, const QRect& frame)
{
    if (!window || frame.width() <= 0 || frame.height() <= 0)
        return;
    placeFrameNow(window, frame);
    // A window manager may frame and place a window shown just now only a moment later;
    // the frame is placed again once it has settled.
    QPointer<QWidget> w(window);
    QTimer::singleShot(200, window, [w, frame] {
        if (w && w->frameGeometry() != frame)
            placeFrameNow(w, frame);
    });
}

void bringToFront(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

namespace
{
constexpr int CascadeStep = 24;
constexpr int CascadePlaces = 10;

QString cascadeDir()
{
#ifdef Q_OS_WIN
    const QString user = qEnvironmentVariable("USERNAME").toLower();
#else
    const QString user = QString::number(::getuid());
#endif
    const QString dir = QDir::tempPath() + QStringLiteral("/tovera-cascade-") + user;
    QDir().mkpath(dir);
    return dir;
}
} // namespace

void cascade(QWidget* window, const QString& kind)
{
    // Each open window of a kind holds one place (a lock file, freed when its program ends
    // however it ends); a new one takes the first free place, so windows of several
    // programs and users cascade too.
    const QString dir = cascadeDir();
    int place = 0;
    for (; place < CascadePlaces; ++place) {
        auto lock = std::make_unique<QLockFile>(dir + u'/' + kind + u'-' + QString::number(place));
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            auto* holder = new QObject(window);
            QObject::connect(holder, &QObject::destroyed, [l = lock.release()] { delete l; });
            break;
        }
    }
    if (place == 0 || place == CascadePlaces)
        return;
    QRect g = window->geometry();
    g.translate(CascadeStep * place, CascadeStep * place);
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen && !screen->availableGeometry().contains(g.bottomRight()))
        g.moveTopLeft(screen->availableGeometry().topLeft() +
                      QPoint(CascadeStep * place, CascadeStep * place));
    window->setGeometry(g);
}

Program::Program(QApplication& app) : app_(app)
{
}

Program::~Program() = default;

QString Program::commandLine() const
{
    return QApplication::arguments().value(1);
}

bool Program::claim(const WindowName& name, SecondStart rule)
{
    const Instances instances = rule == SecondStart::Allowed         ? Instances::Many
                                : rule == SecondStart::AllowedBeside ? Instances::Beside
                                                                     : Instances::One;
    endpoint_ = std::make_unique<WinbusEndpoint>(name.windowClass, name.title, nullptr, instances);
    if (endpoint_->listen())
        return true;
    const bool open = winbus::find(name.windowClass, name.title);
    endpoint_.reset();
    if (!open)
        return true; // no name to be had; the window still works on its own
    // A window of that name is open (for several-at-once windows: that title is).
    if (rule != SecondStart::EndsQuietly)
        winbus::postCommand(name.windowClass, ToFrontCommand, name.title);
    return false;
}

void serveWindow(WinbusEndpoint& endpoint, QWidget* window, CommandTable table, Ending ending)
{
    QPointer<QWidget> w(window);
    WinbusEndpoint* e = &endpoint;
    const auto t = std::make_shared<const CommandTable>(std::move(table));
    QObject::connect(e, &WinbusEndpoint::command, window, [w, t](int id) {
        if (!t->run(id) && id == ToFrontCommand)
            bringToFront(w);
    });
    QObject::connect(e, &WinbusEndpoint::textSet, window,
                     [t](int control, const QString& text) { t->setText(control, text); });
    QObject::connect(e, &WinbusEndpoint::stringAdded, window,
                     [t](int control, const QString& text) { t->addString(control, text); });
    auto closeIt = [w] {
        if (w)
            w->close();
    };
    QObject::connect(e, &WinbusEndpoint::closeRequested, window,
                     ending.close ? ending.close : std::function<void()>(closeIt));
    QObject::connect(e, &WinbusEndpoint::destroyRequested, window,
                     ending.destroy ? ending.destroy : std::function<void()>(closeIt));
    QObject::connect(e, &WinbusEndpoint::geometryRequested, window,
                     [w](const QRect& frame) { placeFrame(w, frame); });
    e->setVisibilityProvider([w] { return w && w->isVisible(); });
}

void Program::serve(QWidget* window, CommandTable table, Ending ending, bool endsWithWindow)
{
    if (endsWithWindow)
        QObject::connect(window, &QObject::destroyed, &app_, &QApplication::quit,
                         Qt::QueuedConnection);
    if (endpoint_)
        serveWindow(*endpoint_, window, std::move(table), std::move(ending));
    // A window the user asked for opens in front of the others, also where the window
    // manager would keep a newcomer behind the window that has the focus.
    QPointer<QWidget> w(window);
    QTimer::singleShot(0, window, [w] {
        if (w && w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
    });
}

int Program::exec()
{
    return QApplication::exec();
}

namespace
{
// Each program's own icon, from the resources every program carries: the one its window
// class names, else the suite's bag (the chat programs the speech bubbles).
QString iconOf(const QString& program)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("Tovera"), QStringLiteral("MYbuy")},
        {QStringLiteral("Tv_Chat"), QStringLiteral("MYchat")},
        {QStringLiteral("Tv_MessagerS"), QStringLiteral("MYchat")},
        {QStringLiteral("Tv_Voice"), QStringLiteral("MYchat")},
        {QStringLiteral("Tv_Address"), QStringLiteral("MYadderss")},
        {QStringLiteral("Tv_Answering"), QStringLiteral("MYanswering")},
        {QStringLiteral("Tv_Graph1"), QStringLiteral("MYgraph")},
        {QStringLiteral("Tv_Graph2"), QStringLiteral("MYgraph")},
        {QStringLiteral("Tv_Editor"), QStringLiteral("MYeditor")},
    };
    return icons.value(program, QStringLiteral("MYbuy"));
}
} // namespace

QIcon programIcon(const QString& program)
{
    const QString path = QStringLiteral(":/icons/%1.png").arg(iconOf(program));
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

void runStartupSteps()
{
    // Steps every program of the suite takes before its own start: a user's first start of
    // a shared installation makes the user's root.
    prepareUserRoot();
}

int runProgram(int argc, char** argv, const char* name, const std::function<int(Program&)>& body)
{
    if (!requireDisplay(name))
        return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(name));
    if (const QIcon icon = programIcon(QString::fromUtf8(name)); !icon.isNull())
        QApplication::setWindowIcon(icon);
    runStartupSteps();
    Program program(app);
    return body(program);
}

WindowWatch::WindowWatch(QString windowClass, std::function<void()> gone, int intervalMs,
                         QObject* parent)
    : QObject(parent), cls_(std::move(windowClass)), gone_(std::move(gone))
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &WindowWatch::look);
    timer->start(intervalMs);
    // Seen at once: a window that goes before the first tick still counts as gone.
    seen_ = winbus::find(cls_);
}

void WindowWatch::look()
{
    if (fired_)
        return;
    const bool rootThere = QFileInfo(installRoot()).isDir();
    const bool answers = rootThere && winbus::find(cls_);
    seen_ = seen_ || answers;
    if ((seen_ && !answers) || !rootThere) {
        fired_ = true;
        gone_();
    }
}

int showInFront(QMessageBox& box)
{
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    bringToFront(&box);
    return box.exec();
}

} // namespace tv
