#pragma once
// The modal "Syncronization Progress" dialog: a status text, the bars "Completed so far" and
// "Current action", and a "Cancel" button, on the run's own background colour. It runs one
// synchronisation session and closes when the run ends; after a failed run the button turns
// into "OK" and the status shows the error in red until the user presses it.

#include "SyncCommand.h"
#include "SyncSession.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>

class QLabel;
class QProgressBar;

namespace tv
{
class FlatButton;
}

namespace tv::editor
{

class SyncDialog : public QDialog
{
    Q_OBJECT
public:
    // Shows a message (text, title) when the run cannot start; the editor passes its own
    // message box. Without one, a plain message box.
    using Notify = std::function<void(const QString& text, const QString& title)>;

    SyncDialog(ProductStore& store, SyncPlan plan, SyncSettings settings, QWidget* parent = nullptr,
               Notify notify = {});

    // Starts the run and shows the dialog until it closes. The outcome, or nullopt when the
    // run could not start.
    std::optional<SyncSession::Outcome> run();
    // Starts the run only (the caller shows the dialog); false, after the message, when it
    // cannot start.
    bool begin();
    std::optional<SyncSession::Outcome> outcome() const { return outcome_; }

    SyncSession& session() { return session_; }
    QString statusText() const;
    QProgressBar* overallBar() const { return overall_; }
    QProgressBar* actionBar() const { return action_; }
    FlatButton* button() const { return button_; }

    static QColor background() { return QColor(255, 223, 159); }
    // A run that succeeds closes the dialog, but never before the user could see it.
    static constexpr int kMinShownMs = 700;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onButton();
    void onFinished(SyncSession::Outcome outcome, const QString& errorText);

    SyncSession session_;
    Notify notify_;
    QLabel* status_ = nullptr;
    QProgressBar* overall_ = nullptr;
    QProgressBar* action_ = nullptr;
    FlatButton* button_ = nullptr;
    std::optional<SyncSession::Outcome> outcome_;
    bool failed_ = false;
    bool closing_ = false;
    QElapsedTimer shown_;
};

} // namespace tv::editor

namespace tv::editor
{

// The two things the editor window asks of the synchronisation: the steps a run would take
// (nullopt when planning fails), and a run in the modal dialog over `window`.
struct SyncCommands {
    std::function<std::optional<int>()> plan;
    std::function<void()> run;
};
// `ask` puts a Yes/No question (text, title; true for Yes) before a run that would withdraw
// every product the service holds (a lost Pra.tvr starts an empty list); without it the
// run goes ahead.
using Ask = std::function<bool(const QString& text, const QString& title)>;
SyncCommands syncCommands(QWidget* window, ProductStore& store, SyncSettings settings,
                          SyncDialog::Notify notify, Ask ask = {});
QString withdrawEverythingText(int products);

} // namespace tv::editor
