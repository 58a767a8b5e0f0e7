/*
 * Feeds text to a widget through synthetic events or the clipboard, then looks for the message box
 * that may follow. bring() acts on the field directly, while refusalShown() runs the event loop
 * until the box turns up or the time is over.
 */
#include "RefusalCheck.h"

#include "tv/RefusedChars.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

namespace tvtest
{

void bring(QWidget* field, const QString& text, Arrival how)
{
    field->setFocus();
    switch (how) {
    case Arrival::Typed:
        // One key press per character, carrying the character's text (as a keyboard
        // layout that has the key sends it).
        for (const char32_t c : text.toUcs4()) {
            // Going by code points keeps a character beyond U+FFFF whole: its two UTF-16 units
            // travel in one key press.
            const QString one = QString::fromUcs4(&c, 1);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
            QApplication::sendEvent(field, &release);
        }
        break;
    case Arrival::Pasted:
        QApplication::clipboard()->setText(text);
        // The two classes share no paste() in a common base, hence the casts. For other widgets
        // just the clipboard is set.
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->paste();
        else if (auto* pane = qobject_cast<QPlainTextEdit*>(field))
            pane->paste();
        break;
    case Arrival::Committed: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
        break;
    }
    }
}

QString refusalShown(QWidget* field, int ms)
{
    QMessageBox* box = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            box = field->window()->findChild<QMessageBox*>(tv::kIllegalCharsBox);
            return box != nullptr;
        },
        ms);
    if (!box)
        return {};
    // A box with the right object name but another title yields an empty text, yet is closed as
    // well.
    const QString text = box->windowTitle() == tv::kIllegalCharsTitle ? box->text() : QString();
    box->close();
    QApplication::processEvents();
    return text;
}

const char* arrivalName(Arrival how)
{
    switch (how) {
    case Arrival::Typed:
        return "typed";
    case Arrival::Pasted:
        return "pasted";
    case Arrival::Committed:
        return "committed";
    }
    return "";
}

} // namespace tvtest
