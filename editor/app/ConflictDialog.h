#pragma once
// "Product Information Conflict": for each of status, e-mail, price and web site in conflict,
// the user keeps the product's value or takes the loaded page's.

#include "ProductPage.h"

#include <QDialog>

#include <functional>

class QRadioButton;

namespace tv::editor
{

struct ConflictValues {
    int status = 0;
    QString email, price;
    QString webSite;
};

class ConflictDialog : public QDialog
{
    Q_OBJECT
public:
    ConflictDialog(QWidget* owner, int mask, const ConflictValues& product,
                   const ConflictValues& page, const QPixmap (&statusPictures)[4]);
    // The conflict bits for which the page's side is chosen.
    int pageSide() const;

    // Decides without the dialog when set (tests): gets the mask, returns the page side.
    static std::function<int(int mask)>& testHook();
    // Runs the dialog (or the hook); 0 when it is cancelled.
    static int choose(QWidget* owner, int mask, const ConflictValues& product,
                      const ConflictValues& page, const QPixmap (&statusPictures)[4]);

private:
    QRadioButton* pageButtons_[4] = {};
    int mask_;
};

} // namespace tv::editor
