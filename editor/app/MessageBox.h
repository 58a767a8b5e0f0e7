#pragma once
// The editor's own message box: caption, the FLG_ATTN2 picture, the text and buttons by kind.
// Every message of the editor goes through it.

#include <QDialog>
#include <QPixmap>

#include <functional>

namespace tv::editor
{

namespace box
{
// Kinds: the buttons shown.
constexpr int Ok = 0, OkCancel = 1, YesNoCancel = 2, YesNo = 3;
// Default-button flags: the second or the third button instead of the first.
constexpr int DefaultSecond = 0x100, DefaultThird = 0x200;
// What the box returns.
constexpr int IdYes = 6, IdOk = 6, IdNo = 7, IdCancel = 2;
} // namespace box

class MessageBox : public QDialog
{
    Q_OBJECT
public:
    MessageBox(QWidget* owner, const QString& text, const QString& title, int kind);
    // Shows the box modally and returns IdYes/IdOk, IdNo or IdCancel. Closing the box by
    // its frame counts as its last button.
    static int show(QWidget* owner, const QString& text, const QString& title, int kind = box::Ok);

    // Tests answer boxes without a user: while set, show() asks the hook instead of opening
    // the dialog. The hook gets text and title and returns the button.
    using Hook = std::function<int(const QString& text, const QString& title, int kind)>;
    static void setTestHook(Hook hook);

    static void setPicture(const QPixmap& picture);
    // The least width that shows the caption whole in the frame's title bar.
    static int captionWidth(const QString& title);

private:
    int result_ = box::IdCancel;
};

} // namespace tv::editor
