/*
 * Turns a Prompt into a modal QMessageBox and the button pressed into an Answer. The returned
 * function captures nothing, so it can be copied and called repeatedly; each call blocks until its
 * box is closed.
 */
#include "Prompts.h"

#include <QMessageBox>

namespace tv::messages
{

Prompter messageBoxes()
{
    return [](QWidget* parent, const Prompt& p) {
        QMessageBox box(parent);
        box.setWindowTitle(p.title);
        // Texts may carry names from the server: never taken as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(p.text);
        switch (p.icon) {
        case Prompt::Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case Prompt::Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Prompt::Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        }
        switch (p.buttons) {
        case Prompt::Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Prompt::Buttons::RetryCancel:
            box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            break;
        case Prompt::Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        }
        // Closing the box without pressing a button also yields an answer: Qt then reports the
        // escape button, which is Cancel for Retry/Cancel, No for Yes/No, and Ok when that is the
        // only button.
        switch (box.exec()) {
        case QMessageBox::Retry:
            return Answer::Retry;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Ok;
        }
    };
}

} // namespace tv::messages
