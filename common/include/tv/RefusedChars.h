#pragma once
// Text fields whose content becomes single-byte text (caret records, files, wire texts)
// refuse, as they arrive (typed, pasted or committed by an input method), the reserved
// characters of the records (with the system beep) and every character the code page
// cannot hold (with the beep and the suite's "Illegal Characters" message naming it), so
// that what the user sees sent is what every receiver takes.

#include "tv/Caret.h"

#include <QString>
#include <QStyledItemDelegate>
#include <QValidator>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace tv
{

// "^" ends every field of a caret record; "#" also ends a record in the suite's files.
inline const QString kCaretOnly = QStringLiteral("^");
inline const QString kCaretAndHash = QStringLiteral("^#");

// Object name of the message box that tells a refusal (one per window at a time).
inline const QString kIllegalCharsBox = QStringLiteral("IllegalCharacters");

// Takes an edit with the refused characters removed (and beeps) instead of rejecting the
// whole edit: a paste keeps the rest of its text. Characters outside the code page are
// also told in the message box, over the field's window.
class RefusedCharsValidator : public QValidator
{
    Q_OBJECT
public:
    explicit RefusedCharsValidator(QString refused, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

private:
    QString refused_;
};

// Installs the validator on a single-line field; `refused` may be empty (code page only).
void refuseChars(QLineEdit* field, const QString& refused = QString());
// The same rule for a multi-line pane: refused characters are removed as they arrive.
void refuseChars(QPlainTextEdit* pane, const QString& refused = QString());

// An item delegate whose line editors follow the same rule (list items edited in place).
class RefusingItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit RefusingItemDelegate(QString refused, QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    QString refused_;
};

// Removes every refused character; `pos` (a cursor position) moves left past the removed
// ones before it. True when something was removed.
bool removeRefused(QString& text, const QString& refused, int* pos = nullptr);
// Removes every character the code page cannot hold, the same way; returns them (each
// once), empty when the text fits.
QString removeOutsideCodePage(QString& text, int* pos = nullptr);

// Beeps and tells, from the event loop, that `chars` were refused in `field`: the message
// box over the field's window, or the one already shown there made to name them.
void tellRefused(QWidget* field, const QString& chars);

} // namespace tv
