/*
 * Keeps unwanted characters out of text fields by deleting them once they have arrived, not by
 * blocking keys. Line edits get a validator that shortens the input in place, multi-line panes a
 * change handler that edits their document, and the item delegate puts the validator on the line
 * edits it creates. Two sets are stripped: characters the caller names, answered with a beep, and
 * characters outside the code page, answered with a beep and a message box that names them. The
 * box is opened later from the event queue, so the change that caused it can finish first.
 */
#include "tv/RefusedChars.h"

#include "tv/CodePage.h"

#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace tv
{

namespace
{
constexpr const char* kNamed = "namedCharacters";
} // namespace

bool removeRefused(QString& text, const QString& refused, int* pos)
{
    bool removed = false;
    // Going from the end means a removal shifts only characters already looked at, so none is
    // skipped.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (!refused.contains(text.at(i)))
            continue;
        text.remove(i, 1);
        // The cursor moves only for removals before it: in "a/b/" with the cursor at 4 and "/"
        // refused, it goes to 3, then 2, and stays at the end of "ab".
        if (pos && *pos > i)
            --*pos;
        removed = true;
    }
    return removed;
}

QString removeOutsideCodePage(QString& text, int* pos)
{
    // Taken before anything is removed, because the caller needs the characters for its message.
    const QString outside = outsideCodePage(text);
    if (outside.isEmpty())
        return outside;
    // A surrogate half is never in the code page, so a character beyond the basic plane
    // goes as a whole.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (inCodePage(text.at(i).unicode()))
            continue;
        text.remove(i, 1);
        if (pos && *pos > i)
            --*pos;
    }
    return outside;
}

void tellRefused(QWidget* field, const QString& chars)
{
    QApplication::beep();
    if (!field || chars.isEmpty())
        return;
    QPointer<QWidget> window(field->window());
    // With the field as context, a queued call is dropped if the field dies first; the window is
    // guarded separately.
    QMetaObject::invokeMethod(
        field,
        [window, chars] {
            if (!window)
                return;
            // While the box is up, what else is refused joins the characters it names.
            auto* shown = window->findChild<QMessageBox*>(kIllegalCharsBox);
            if (shown && shown->isVisible()) {
                QString named = shown->property(kNamed).toString();
                // Compared as whole code points, so a surrogate pair is added to the list once and
                // never split.
                for (const char32_t c : chars.toUcs4()) {
                    const QString one = QString::fromUcs4(&c, 1);
                    if (!named.contains(one))
                        named += one;
                }
                shown->setProperty(kNamed, named);
                shown->setText(illegalCharsText(named));
                return;
            }
            auto* box = new QMessageBox(QMessageBox::Warning, kIllegalCharsTitle,
                                        illegalCharsText(chars), QMessageBox::Ok, window);
            box->setProperty(kNamed, chars);
            box->setObjectName(kIllegalCharsBox);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open(); // window-modal, no event loop of its own
        },
        Qt::QueuedConnection);
}

RefusedCharsValidator::RefusedCharsValidator(QString refused, QObject* parent)
    : QValidator(parent), refused_(std::move(refused))
{
}

QValidator::State RefusedCharsValidator::validate(QString& input, int& pos) const
{
    const bool reserved = removeRefused(input, refused_, &pos);
    const QString outside = removeOutsideCodePage(input, &pos);
    if (!outside.isEmpty())
        tellRefused(qobject_cast<QWidget*>(parent()), outside);
    else if (reserved)
        QApplication::beep();
    // The input has been repaired by now, so there is nothing left to reject; the line edit takes
    // over the shortened text and cursor.
    return Acceptable;
}

void refuseChars(QLineEdit* field, const QString& refused)
{
    // The field as parent both frees the validator and is the widget that validate() reports on.
    field->setValidator(new RefusedCharsValidator(refused, field));
}

void refuseChars(QPlainTextEdit* pane, const QString& refused)
{
    // Shared by the handler's copies, so the nested call raised by a removal sees the flag set.
    auto busy = std::make_shared<bool>(false);
    QObject::connect(pane, &QPlainTextEdit::textChanged, pane, [pane, refused, busy] {
        if (*busy)
            return; // our own removals change the text again
        *busy = true;
        QTextDocument* doc = pane->document();
        const QString outside = outsideCodePage(doc->toPlainText());
        bool removed = false;
        auto removeAll = [&](const QString& needle) {
            for (QTextCursor found = doc->find(needle); !found.isNull();
                 found = doc->find(needle, found)) {
                found.removeSelectedText();
                removed = true;
            }
        };
        for (QChar c : refused)
            removeAll(QString(c));
        for (const char32_t c : outside.toUcs4())
            removeAll(QString::fromUcs4(&c, 1));
        *busy = false;
        if (!outside.isEmpty())
            tellRefused(pane, outside);
        else if (removed)
            QApplication::beep();
    });
}

RefusingItemDelegate::RefusingItemDelegate(QString refused, QObject* parent)
    : QStyledItemDelegate(parent), refused_(std::move(refused))
{
}

QWidget* RefusingItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Editors of other types, such as spin boxes, pass through unchanged.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        refuseChars(line, refused_);
    return editor;
}

} // namespace tv
