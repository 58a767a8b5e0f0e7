#pragma once
// Text fields whose content goes into caret records refuse the reserved characters as they
// arrive (typed, pasted or committed by an input method) with the system beep, so that what
// the user sees sent is what every receiver takes.

#include <QString>
#include <QValidator>

class QLineEdit;
class QPlainTextEdit;

namespace tv
{

// "^" ends every field of a caret record; "#" also ends a record in the suite's files.
inline const QString kCaretOnly = QStringLiteral("^");
inline const QString kCaretAndHash = QStringLiteral("^#");

// Takes an edit with the refused characters removed (and beeps) instead of rejecting the
// whole edit: a paste keeps the rest of its text.
class RefusedCharsValidator : public QValidator
{
    Q_OBJECT
public:
    explicit RefusedCharsValidator(QString refused, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

private:
    QString refused_;
};

// Installs the validator on a single-line field.
void refuseChars(QLineEdit* field, const QString& refused);
// The same rule for a multi-line pane: refused characters are removed as they arrive.
void refuseChars(QPlainTextEdit* pane, const QString& refused);

// Removes every refused character; `pos` (a cursor position) moves left past the removed
// ones before it. True when something was removed.
bool removeRefused(QString& text, const QString& refused, int* pos = nullptr);

} // namespace tv
