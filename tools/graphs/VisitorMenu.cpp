/*
 * A popup menu that remembers one visitor: openFor stores the number and nickname, and a chosen
 * item calls command, which builds a program's argument from them.
 */
#include "VisitorMenu.h"

#include "tv/Launcher.h"

namespace tv::graphs
{

VisitorMenu::VisitorMenu(const Skin& skin, QWidget* parent) : QMenu(parent)
{
    addAction(QIcon(skin.picture(QStringLiteral("POP_MEM1"))), QStringLiteral(" View ID"), this,
              [this] { command(ViewId); });
    addAction(QIcon(skin.picture(QStringLiteral("POP_MEM8"))), QStringLiteral(" Send Message"),
              this, [this] { command(SendMessage); });
}

void VisitorMenu::openFor(int tovlet, const QString& nickname, const QPoint& globalPos)
{
    // Stored before popup, which returns at once; the items read these members only when
    // triggered.
    tovlet_ = tovlet;
    nickname_ = nickname;
    popup(globalPos + QPoint(1, 1));
}

void VisitorMenu::command(int id)
{
    if (id == ViewId)
        launch(QStringLiteral("Tv_Id.exe"), QString::asprintf("^%d^", tovlet_));
    else if (id == SendMessage)
        launch(QStringLiteral("Tv_Answering.exe"), QString::asprintf("S%d^", tovlet_) + nickname_);
}

} // namespace tv::graphs
