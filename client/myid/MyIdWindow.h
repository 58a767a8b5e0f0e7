#pragma once
// The My ID window (MyIDClass): edits the ID card, keeps the identity's nickname, country and
// city in step with it, and writes a first card from the identity when there is none.

#include "IdFile.h"
#include "tv/Identity.h"
#include "tv/Skin.h"

#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tv
{
class FlatButton;
}

namespace tv::client
{

namespace myidcmd
{
constexpr int FirstEdit = 265; // 265-277: the edits of lines 1-13
constexpr int Update = 280, Cancel = 281, TestEmail = 282, TestHomePage = 283, Country = 284;
} // namespace myidcmd

class MyIdWindow : public QWidget
{
    Q_OBJECT
public:
    // Edit: opened by the main window's command 81. FirstRun: the first start's top-most
    // form with its inviting title.
    enum class Mode { Edit, FirstRun };

    // Reads the card at `idPath` (writing a first one from `identity` when there is none)
    // and shows it. The window deletes itself when it closes.
    MyIdWindow(tv::Identity identity, const tv::Skin& skin, Mode mode = Mode::Edit,
               QString idPath = idFilePath(), tv::IdentityStore store = {},
               QWidget* parent = nullptr);

    QLineEdit* edit(IdField field) const { return edits_[size_t(field)]; }
    QComboBox* countryBox() const { return country_; }
    // The control with that window identifier (265-277, 280-284), or null.
    QWidget* control(int id) const;

    // How the "Test" buttons hand their address on (the browser hand-off and the desktop's
    // mail program by default).
    void setBrowserHandOff(std::function<void(const QString&)> handOff);
    void setUrlOpener(std::function<void(const QUrl&)> opener);

public slots:
    void command(int id);

signals:
    // "Update" wrote these identity values: the main client takes them over at once.
    void identityChanged(const tv::Identity& identity);
    // The window is closing through "Update" or "Cancel": the main window clears its flag.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fill(const IdForm& form);
    IdForm form() const;
    void finish();

    tv::Identity identity_;
    QString idPath_;
    tv::IdentityStore store_;
    std::array<QLineEdit*, kIdTextFields> edits_{};
    QComboBox* country_ = nullptr;
    tv::FlatButton* update_ = nullptr;
    tv::FlatButton* cancel_ = nullptr;
    tv::FlatButton* testEmail_ = nullptr;
    tv::FlatButton* testHomePage_ = nullptr;
    QList<int> separators_;
    bool finished_ = false;
    std::function<void(const QString&)> browser_;
    std::function<void(const QUrl&)> urlOpener_;
};

} // namespace tv::client
