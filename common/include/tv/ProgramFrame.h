#pragma once
// The frame every program of the suite starts from: the display check, the start-up steps
// all programs share, the single-instance rule, the winbus endpoint of its window, and a
// command table through which a posted command does exactly what the click does.
//
//   int main(int argc, char** argv)
//   {
//       return tv::runProgram(argc, argv, "Tv_Siter", [](tv::Program& program) {
//           if (!program.claim({"MainSite32WClass"}, tv::SecondStart::Allowed))
//               return 0;
//           auto* window = new SiterWindow(...);
//           program.serve(window, window->commandTable());
//           window->show();
//           return program.exec();
//       });
//   }

#include "tv/Winbus.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QApplication;
class QLineEdit;
class QListWidget;
class QMessageBox;
class QWidget;

namespace tv
{

// Where other programs address a window: its class and, where the suite looks it up by
// title, its title.
struct WindowName {
    QString windowClass;
    QString title = {};
};

// What a second start does while a window of the program is open.
enum class SecondStart {
    Allowed,            // several windows at once, each found as one of its class
    AllowedBeside,      // as Allowed, beside a single window of the class that keeps its name
    EndsQuietly,        // the second start ends at once and shows nothing
    BringsFirstForward, // the second start ends and brings the open window to the front
};

// The command a frame-served window takes to come to the front (a second start posts it).
inline constexpr int ToFrontCommand = 0;

// What a window's ids do when other programs post them: a command id runs what the click
// of its button or menu item runs; a control id of an edit control takes set-text, of a
// list box add-string.
class CommandTable
{
public:
    using Run = std::function<void()>;
    using Text = std::function<void(const QString&)>;

    CommandTable& command(int id, Run run);
    // Several ids handed to one command procedure (a window's runCommand(id)).
    CommandTable& commands(std::initializer_list<int> ids, std::function<void(int)> run);
    // The id is the button's: posting it is clicking it (nothing while it is disabled).
    CommandTable& button(int id, QAbstractButton* button);
    // A menu item: posting it triggers it.
    CommandTable& action(int id, QAction* action);
    CommandTable& text(int control, Text set);
    CommandTable& edit(int control, QLineEdit* edit);
    CommandTable& list(int control, Text add);
    CommandTable& list(int control, QListWidget* list);

    bool run(int id) const;
    bool setText(int control, const QString& text) const;
    bool addString(int control, const QString& text) const;

    std::vector<int> commandIds() const;
    std::vector<int> textControls() const;
    std::vector<int> listControls() const;

private:
    std::map<int, Run> commands_;
    std::map<int, Text> texts_, lists_;
};

// What the window does on the two ending messages. Unset, both close the window as its
// close box does.
struct Ending {
    std::function<void()> close;
    std::function<void()> destroy;
};

// Brings a window to the front: shown, restored when minimised, raised and activated.
void bringToFront(QWidget* window);

// Places a top-level window's frame (the window manager's decoration included) at
// `frame`: its top-left corner there, its outer size that size.
void placeFrame(QWidget* window, const QRect& frame);

// What Program::serve does, on any endpoint (tests serve a window in their own process).
void serveWindow(WinbusEndpoint& endpoint, QWidget* window, CommandTable table, Ending ending = {});

// Moves a new top-level window off the spot where an open window of the same kind stands
// (kinds by name, across the user's programs): each next one 24 pixels down and right.
// Call once the window has its first geometry.
void cascade(QWidget* window, const QString& kind);

class Program
{
public:
    explicit Program(QApplication& app);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The program's command line (its first argument), empty when none.
    QString commandLine() const;

    // Takes the window's name on winbus under the single-instance rule. False when this
    // start is a second one that must end (the open window was brought forward when the
    // rule says so).
    bool claim(const WindowName& name, SecondStart rule);
    // The endpoint taken by claim(); null before.
    WinbusEndpoint* endpoint() const { return endpoint_.get(); }

    // Serves `window` on the claimed endpoint: posted commands (queued: each runs from the
    // event loop), set-text and add-string through the table, close and destroy as
    // `ending` says, command 0 brings it to the front, geometry places its frame, and the
    // visibility query answers whether it is shown. The program ends when the window is
    // destroyed unless `endsWithWindow` is false.
    void serve(QWidget* window, CommandTable table, Ending ending = {}, bool endsWithWindow = true);

    int exec();

private:
    QApplication& app_;
    std::unique_ptr<WinbusEndpoint> endpoint_;
};

// The window icon of a program of the suite (by its name), from the icon resources every
// program carries; null where they are missing.
QIcon programIcon(const QString& program);

// The steps every program takes once its application object stands and before its own
// start (one place, so a step added here reaches every program).
void runStartupSteps();

// Runs a program: without a display says so and returns 1; else builds the application
// object (named `name`), runs the start-up steps, then `body`, whose result is the
// program's.
int runProgram(int argc, char** argv, const char* name, const std::function<int(Program&)>& body);

} // namespace tv

namespace tv
{

// Follows another program's window for a program that has no window a user could close
// (Tv_Voice lives as long as its main client): calls `gone` once, when the window, after
// it has answered once, answers no more (closed, killed or crashed), or when the install
// root itself has gone.
class WindowWatch : public QObject
{
    Q_OBJECT
public:
    WindowWatch(QString windowClass, std::function<void()> gone, int intervalMs = 1000,
                QObject* parent = nullptr);

private:
    void look();

    QString cls_;
    std::function<void()> gone_;
    bool seen_ = false;
    bool fired_ = false;
};

// Shows a message box of a program that runs in the background in front of every other
// window and waits for the user's answer.
int showInFront(QMessageBox& box);

} // namespace tv
