// The progress dialog over a real run: it closes by itself after success, and after a failure
// shows the error in red with an "OK" button until pressed. Pictures go to the test folder.

#include "SyncDialog.h"
#include "Screenshots.h"
#include "SyncFixture.h"
#include "tv/FlatButton.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

using namespace synctest;
using namespace tv::editor;

namespace
{

class SyncDialogTest : public SyncServiceTest
{
protected:
    // Every child widget lies inside the dialog, and the labels and bars do not overlap.
    void expectTidy(QDialog& dialog)
    {
        // Holds the visible widgets of every depth, so a visible container with a visible child
        // inside it would count as an overlap. The check expects the widgets to lie side by side.
        QList<QRect> boxes;
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            // A widget's position is relative to its parent; mapping it to the dialog lets nested
            // widgets be compared in one coordinate system.
            const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
            EXPECT_TRUE(dialog.rect().contains(r)) << w->metaObject()->className();
            // A wrapping label may break its text over several lines, so only labels of a single
            // line must be as wide as their text.
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                    << "caption cut: " << label->text().toStdString();
            }
            boxes << r;
        }
        for (int i = 0; i < boxes.size(); ++i) {
            for (int j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j])) << i << " overlaps " << j;
        }
    }
};

TEST_F(SyncDialogTest, ClosesByItselfWhenTheRunSucceeds)
{
    add(product("Lamp", 12, "5"));
    SyncDialog dialog(store, SyncPlan::make(store), settings);
    ASSERT_TRUE(dialog.begin());
    dialog.show();
    // One product to send and three further steps: the bar runs to 4, and must stand at 4 when the
    // run is over.
    EXPECT_EQ(dialog.overallBar()->maximum(), 1 + 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.outcome().has_value(); }, 60000));
    EXPECT_EQ(*dialog.outcome(), SyncSession::Outcome::Done);
    // The outcome is known before the dialog goes away, so the closing gets a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
    EXPECT_EQ(dialog.overallBar()->value(), 4);
}

TEST_F(SyncDialogTest, AnInvalidParameterIsToldInABoxTitledError)
{
    ProductRecord r = product("Lamp", 12, "5");
    // The last category productSendBuffer() takes is 499, so the run fails on the request line
    // itself.
    r.category = 600; // beyond the request server's range
    add(r);
    QStringList told;
    SyncDialog dialog(
        store, SyncPlan::make(store), settings, nullptr,
        [&](const QString& text, const QString& title) { told << title + ": " + text; });
    ASSERT_TRUE(dialog.begin());
    dialog.show();
    // Waits for both the outcome and the message, so the checks do not depend on which of them
    // comes first.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog.outcome().has_value() && !told.isEmpty(); }, 30000));
    EXPECT_EQ(*dialog.outcome(), SyncSession::Outcome::Failed);
    // The first "Error" is the box title put in front by the callback above; the second belongs to
    // the message text.
    EXPECT_EQ(told,
              QStringList{"Error: Error: \"ProductSend()\" - invalid parameter encountered."});
    EXPECT_EQ(dialog.statusText(), "Synchronization not completed!");
    dialog.button()->click();
}

TEST_F(SyncDialogTest, TheSynchronizeCommandAlwaysShowsTheDialog)
{
    // A small run is over in moments; the dialog is drawn on the screen all the same.
    add(product("Lamp", 12, "5"));
    QWidget owner;
    owner.show();
    int paints = 0;
    QElapsedTimer firstPaint;
    qint64 shownMs = -1;
    // A filter on the application sees the events of every object, so the dialog can be watched
    // although run() creates it out of the test's reach. The work sits in a std::function because
    // a local struct's methods cannot use the test's local variables.
    struct PaintCounter : QObject {
        std::function<void(QObject*, QEvent*)> seen;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            seen(o, e);
            // False passes the event on; true would keep it from its receiver, and the dialog
            // would not be painted or hidden normally.
            return false;
        }
    } counter;
    counter.seen = [&](QObject* o, QEvent* e) {
        // Paint events of the dialog's child widgets also pass through here; only those of the
        // dialog itself count.
        if (!qobject_cast<SyncDialog*>(o))
            return;
        // The count goes up only for paint events, as && stops at the first false operand. The
        // comparison with 0 holds for the first one alone.
        if (e->type() == QEvent::Paint && paints++ == 0) {
            firstPaint.start();
            auto* dialog = static_cast<SyncDialog*>(o);
            // The zero timer puts the screenshot off until this paint event has returned. With the
            // dialog as context object, the call is dropped if the dialog is destroyed first.
            QTimer::singleShot(
                0, dialog, [dialog] { tvtest::saveScreenshots(dialog, "editor-sync-progress"); });
        }
        // The timer is invalid until the first paint starts it, so a hide before that leaves
        // shownMs at -1 and the last check fails.
        if (e->type() == QEvent::Hide && firstPaint.isValid())
            shownMs = firstPaint.elapsed();
    };
    // The filter must be in place before run(), which returns only when the synchronization is
    // over and the dialog has come and gone.
    qApp->installEventFilter(&counter);
    const SyncCommands c = syncCommands(&owner, store, settings, {});
    c.run();
    qApp->removeEventFilter(&counter);
    EXPECT_GT(paints, 0) << "the dialog was never drawn";
    EXPECT_TRUE(productList(12).contains("^Lamp^"));
    // Not a speed check: it stayed up a while after it was first drawn.
    EXPECT_GE(shownMs, SyncDialog::kMinShownMs / 2);
}

TEST_F(SyncDialogTest, AFailedRunShowsItsErrorInRedUntilOkIsPressed)
{
    add(product("Lamp", 12, "5"));
    settings.service.ftpPassword = QStringLiteral("wrong");
    SyncDialog dialog(store, SyncPlan::make(store), settings);
    ASSERT_TRUE(dialog.begin());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.outcome().has_value(); }, 60000));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.statusText(), "Wrong user id or password!");
    // The label is found by its object name, so renaming it in the dialog breaks this test.
    auto* status = dialog.findChild<QLabel*>("status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(dialog.button()->text(), "OK");
    EXPECT_TRUE(dialog.button()->isEnabled());
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(255, 223, 159));
    expectTidy(dialog);
    dialog.grab().save(QStringLiteral("sync-dialog-failed.png"));

    // A failed run leaves the dialog up until this press; the dialog must be gone as soon as the
    // click returns.
    QTest::mouseClick(dialog.button(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SyncDialogTest, CancelShowsTheWaitTextAndEndsTheRun)
{
    // The picture gives the run a file upload, and with it the "Sending file" status text at which
    // the test cancels.
    ASSERT_TRUE(writeAll(www("big.jpg"), QByteArray(300000, 'b')));
    add(product("Boat", 12, "100", "", "big.jpg"));
    SyncDialog dialog(store, SyncPlan::make(store), settings);
    bool pressed = false;
    // Connected before begin(), so that no early status text is missed.
    QObject::connect(&dialog.session(), &SyncSession::statusText, &dialog,
                     [&](const QString& text) {
                         // The flag keeps a later "Sending file" text from pressing the button a
                         // second time, when it is already disabled.
                         if (!pressed && text.startsWith("Sending file")) {
                             pressed = true;
                             QTest::mouseClick(dialog.button(), Qt::LeftButton);
                             // mouseClick() delivers the press at once, so the wait text and the
                             // disabled button can be checked inside the same slot, before the run
                             // has ended.
                             EXPECT_EQ(dialog.statusText(), "Closing connection.\nPlease wait...");
                             EXPECT_FALSE(dialog.button()->isEnabled());
                             expectTidy(dialog);
                             dialog.grab().save(QStringLiteral("sync-dialog-cancel.png"));
                         }
                     });
    ASSERT_TRUE(dialog.begin());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.outcome().has_value(); }, 60000));
    EXPECT_TRUE(pressed);
    EXPECT_EQ(*dialog.outcome(), SyncSession::Outcome::Cancelled);
    // Unlike after a success, there is no wait here: a cancelled dialog must already be hidden
    // when the outcome is known.
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SyncDialogTest, LogsThatCannotBeWrittenStopTheRunBeforeItStarts)
{
    add(product("Lamp", 12, "5"));
    // Opening a folder as a file for writing fails whatever rights the user running the test has.
    ASSERT_TRUE(QDir().mkpath(store.publishedLogPath())); // a folder where the log belongs
    QString shown, title;
    SyncDialog dialog(store, SyncPlan::make(store), settings, nullptr,
                      [&](const QString& t, const QString& c) {
                          shown = t;
                          title = c;
                      });
    EXPECT_FALSE(dialog.run());
    EXPECT_EQ(shown, "Could not open log file(s)!");
    EXPECT_EQ(title, "Error!");
    EXPECT_TRUE(productList(12).indexOf("^Lamp^") < 0) << "nothing was sent";
}

} // namespace
