#pragma once
// The popup menu for a listed visitor: " View ID" starts Tv_Id with "^%d^" (the visitor's
// Tovlet number), " Send Message" starts Tv_Answering with "S%d^%s" (number and nickname).

#include "tv/Skin.h"

#include <QMenu>

namespace tv::graphs
{

class VisitorMenu : public QMenu
{
    Q_OBJECT
public:
    static constexpr int ViewId = 149;
    static constexpr int SendMessage = 150;

    VisitorMenu(const Skin& skin, QWidget* parent = nullptr);

    // Opens one pixel right of and below `globalPos` without waiting for a choice.
    void openFor(int tovlet, const QString& nickname, const QPoint& globalPos);
    // What the menu's commands do; also reached by the items.
    void command(int id);

    int tovlet() const { return tovlet_; }
    QString nickname() const { return nickname_; }

private:
    int tovlet_ = 0;
    QString nickname_;
};

} // namespace tv::graphs
