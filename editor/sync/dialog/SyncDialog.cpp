/*
 * Shows a synchronisation's progress in a modal dialog and builds the commands that start one.
 * SyncDialog owns a SyncSession and turns its signals into label and progress bar updates. run()
 * queues begin() and enters the dialog's event loop; the session's finished signal then closes the
 * dialog or, after a failure, leaves the error on show until the user confirms it. Button, Escape
 * and the frame's close all lead to a cancel while the session runs. syncCommands checks the plan
 * and asks for consent before a dialog is made.
 */
#include "SyncDialog.h"

#include "tv/FlatButton.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tv::editor
{

// Builds the widgets and connects the session but does not start it, so no signal can arrive
// before its handler is in place.
SyncDialog::SyncDialog(ProductStore& store, SyncPlan plan, SyncSettings settings, QWidget* parent,
                       Notify notify)
    : QDialog(parent), session_(store, std::move(plan), std::move(settings)),
      notify_(std::move(notify))
{
    setWindowTitle(QStringLiteral("Syncronization Progress"));
    setModal(true);
    setObjectName(QStringLiteral("SyncDialog"));
    QPalette p = palette();
    p.setColor(QPalette::Window, background());
    setPalette(p);
    setAutoFillBackground(true);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setMinimumHeight(fontMetrics().height() * 2 + 4);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    overall_ = new QProgressBar(this);
    overall_->setObjectName(QStringLiteral("overall"));
    // A QProgressBar with the range 0 to 0 shows a busy animation, so an empty plan gets the range
    // 0 to 1.
    overall_->setRange(0, qMax(1, session_.steps()));
    overall_->setValue(0);
    overall_->setTextVisible(false);
    action_ = new QProgressBar(this);
    action_->setObjectName(QStringLiteral("action"));
    action_->setRange(0, 1);
    action_->setValue(0);
    action_->setTextVisible(false);
    button_ = new FlatButton(QStringLiteral("Cancel"), this);
    button_->setObjectName(QStringLiteral("cancel"));
    button_->setBackground(background());
    button_->setMinimumWidth(button_->sizeHint().width() + 24);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    layout->addWidget(status_);
    layout->addWidget(new QLabel(QStringLiteral("Completed so far"), this));
    layout->addWidget(overall_);
    layout->addWidget(new QLabel(QStringLiteral("Current action"), this));
    layout->addWidget(action_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button_);
    row->addStretch();
    layout->addSpacing(6);
    layout->addLayout(row);
    setMinimumWidth(360);

    connect(button_, &QAbstractButton::clicked, this, &SyncDialog::onButton);
    connect(&session_, &SyncSession::statusText, this, [this](const QString& text) {
        if (!closing_) // the wait text stays while the run winds down
            status_->setText(text);
    });
    connect(&session_, &SyncSession::overallProgress, this, [this](int position, int maximum) {
        overall_->setRange(0, qMax(1, maximum));
        // QProgressBar ignores a value outside its range, so it is capped: position 3 of maximum 0
        // becomes 1 in the range 0 to 1.
        overall_->setValue(qMin(position, qMax(1, maximum)));
    });
    connect(&session_, &SyncSession::actionProgress, this, [this](int position, int maximum) {
        action_->setRange(0, qMax(1, maximum));
        action_->setValue(qBound(0, position, qMax(1, maximum)));
    });
    connect(&session_, &SyncSession::finished, this, &SyncDialog::onFinished);
    // The box waits for the event loop: the session is still delivering its signal.
    connect(&session_, &SyncSession::invalidParameter, this, [this](const QString& text) {
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                if (notify_)
                    notify_(text, QStringLiteral("Error"));
                else
                    QMessageBox::warning(this, QStringLiteral("Error"), text);
            },
            Qt::QueuedConnection);
    });
}

QString SyncDialog::statusText() const
{
    return status_->text();
}

// Reports a refused start itself and returns false, which makes run() close the dialog.
bool SyncDialog::begin()
{
    if (session_.start())
        return true;
    const QString text = session_.startError();
    if (notify_)
        notify_(text, QStringLiteral("Error!"));
    else
        QMessageBox::warning(parentWidget(), QStringLiteral("Error!"), text);
    return false;
}

// The result is empty if the session never reported an outcome.
std::optional<SyncSession::Outcome> SyncDialog::run()
{
    // The dialog is on the screen before the run begins, so that even a run that is over
    // at once shows its progress.
    QTimer::singleShot(0, this, [this] {
        if (!begin())
            reject();
    });
    exec();
    return outcome_;
}

bool SyncDialog::event(QEvent* event)
{
    // Counted from the first time it is drawn: then the user can see it.
    if (event->type() == QEvent::Paint && !shown_.isValid())
        shown_.start();
    return QDialog::event(event);
}

// Serves as Cancel during a run and as OK after a failure. Before the start it does nothing.
void SyncDialog::onButton()
{
    if (failed_) {
        accept();
        return;
    }
    if (!session_.running())
        return;
    // Set before cancel(), so that status texts sent while the session stops cannot replace the
    // wait text. The dialog stays open until onFinished is called.
    closing_ = true;
    status_->setText(QStringLiteral("Closing connection.\nPlease wait..."));
    button_->setEnabled(false);
    session_.cancel();
}

void SyncDialog::onFinished(SyncSession::Outcome outcome, const QString& errorText)
{
    outcome_ = outcome;
    if (outcome != SyncSession::Outcome::Failed) {
        // A cancel is the user's own act and closes at once.
        qint64 left = 0;
        // A completed run stays visible for kMinShownMs from the first paint, so time already
        // shown is subtracted. If nothing was painted yet, the full time is waited.
        if (outcome == SyncSession::Outcome::Done)
            left = shown_.isValid() ? kMinShownMs - shown_.elapsed() : kMinShownMs;
        // The dialog is the timer's context object: if it is destroyed earlier, the call is
        // dropped.
        if (left > 0)
            QTimer::singleShot(int(left), this, &QDialog::accept);
        else
            accept();
        return;
    }
    // From here the button closes the dialog instead of cancelling. It may have been disabled by a
    // cancel, so it is enabled again below.
    failed_ = true;
    QPalette p = status_->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    status_->setPalette(p);
    status_->setText(errorText);
    action_->setValue(0);
    button_->setText(QStringLiteral("OK"));
    button_->setEnabled(true);
    button_->setFocus();
}

void SyncDialog::closeEvent(QCloseEvent* event)
{
    // The frame's close works like the button: a running synchronisation is cancelled first.
    if (outcome_) {
        event->accept();
        return;
    }
    event->ignore();
    onButton();
}

// QDialog would reject at once on Escape and leave the session running, so the key is handled
// here. Other keys keep their usual effect.
void SyncDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (outcome_)
            accept();
        else
            onButton();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tv::editor

namespace tv::editor
{

QString withdrawEverythingText(int products)
{
    return QStringLiteral("This synchronization withdraws all %1 of your published products "
                          "from Tovera!\nDo you want to continue?")
        .arg(products);
}

// The commands hold `store` by reference and `window` as a plain pointer, so both must outlive
// them.
SyncCommands syncCommands(QWidget* window, ProductStore& store, SyncSettings settings,
                          SyncDialog::Notify notify, Ask ask)
{
    SyncCommands c;
    c.plan = [&store] { return syncSteps(store); };
    c.run = [window, &store, settings = std::move(settings), notify = std::move(notify),
             ask = std::move(ask)] {
        // Made anew at each run, as the store may have changed since the command was created.
        const SyncPlan plan = SyncPlan::make(store);
        // With nothing to do the command ends silently; a message appears only when the plan
        // failed.
        if (!plan.ok || plan.steps() == 0) {
            clearSyncMarks(store);
            if (!plan.ok && notify)
                notify(QStringLiteral("An error occured while initializing synchronization "
                                      "process"),
                       QStringLiteral("Error!"));
            return;
        }
        // Asked before the dialog exists, so a "no" ends the command with no session created.
        if (plan.withdrawsEverything && ask &&
            !ask(withdrawEverythingText(plan.withdrawals), QStringLiteral("Product List Editor"))) {
            clearSyncMarks(store);
            return;
        }
        // The captured settings and notify are copied, not moved, so the command can be run again.
        SyncDialog dialog(store, plan, settings, window, notify);
        dialog.run();
    };
    return c;
}

} // namespace tv::editor
