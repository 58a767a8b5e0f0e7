/*
 * Keeps a given set of characters out of text fields by deleting them as they arrive, with a beep,
 * instead of rejecting the whole input. Line edits are filtered through a validator, before the
 * text is taken over; plain text panes have no validator, so they are cleaned after each change.
 */
#include "tv/RefusedChars.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace tv
{

bool removeRefused(QString& text, const QString& refused, int* pos)
{
    bool removed = false;
    // Runs backwards so that a removal does not shift the indexes still to be visited. With ";"
    // refused, "a;b;c" and a cursor at 4 become "abc" and 2, still just before the c.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (!refused.contains(text.at(i)))
            continue;
        text.remove(i, 1);
        if (pos && *pos > i)
            --*pos;
        removed = true;
    }
    return removed;
}

RefusedCharsValidator::RefusedCharsValidator(QString refused, QObject* parent)
    : QValidator(parent), refused_(std::move(refused))
{
}

QValidator::State RefusedCharsValidator::validate(QString& input, int& pos) const
{
    if (removeRefused(input, refused_, &pos))
        QApplication::beep();
    // The input has been repaired in place, so there is never a reason to refuse it.
    return Acceptable;
}

void refuseChars(QLineEdit* field, const QString& refused)
{
    field->setValidator(new RefusedCharsValidator(refused, field));
}

void refuseChars(QPlainTextEdit* pane, const QString& refused)
{
    // Shared, because the flag must outlive this function and last as long as the connection.
    auto busy = std::make_shared<bool>(false);
    QObject::connect(pane, &QPlainTextEdit::textChanged, pane, [pane, refused, busy] {
        if (*busy)
            return; // our own removals change the text again
        *busy = true;
        QTextDocument* doc = pane->document();
        bool removed = false;
        for (QChar c : refused) {
            const QString needle(c);
            // Each search goes on from the place of the last removal, so neighbouring copies are
            // found too.
            for (QTextCursor found = doc->find(needle); !found.isNull();
                 found = doc->find(needle, found)) {
                found.removeSelectedText();
                removed = true;
            }
        }
        *busy = false;
        if (removed)
            QApplication::beep();
    });
}

} // namespace tv
