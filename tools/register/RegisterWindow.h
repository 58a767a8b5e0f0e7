#pragma once
// Tv_Register's window (MainReg32WClass): the new-user and registered-user groups, the busy
// picture, the help text that also shows the results, and "Register", "Cancel" and "OK".
// Other programs address its controls by id: radio buttons 401 and 402, the new-user fields
// 411 to 415, the registered-user fields 421 and 422, the buttons 431, 432 and 433.

#include "Registration.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

namespace tv
{
class Skin;
class FlatButton;
} // namespace tv

namespace tv::reg
{

namespace ids
{
constexpr int newUser = 401;
constexpr int registeredUser = 402;
constexpr int nickname = 411;
constexpr int email = 412;
constexpr int country = 413;
constexpr int city = 414;
constexpr int password = 415;
constexpr int number = 421;
constexpr int registeredPassword = 422;
constexpr int registerButton = 431;
constexpr int cancel = 432;
constexpr int ok = 433;
} // namespace ids

inline const QString kWindowClass = QStringLiteral("MainReg32WClass");

QString alreadyRegisteredText(const QString& nickname, const QString& number);

class BusyPicture;

class RegisterWindow : public QWidget
{
    Q_OBJECT
public:
    enum class Group { NewUser, RegisteredUser };

    RegisterWindow(Registration* registration, const tv::Skin& skin, QString firewallAddress,
                   QWidget* parent = nullptr);

    // What the controls of other programs do: a posted command and a set text.
    void command(int id);
    void setControlText(int id, const QString& text);

    Group group() const { return group_; }
    void chooseGroup(Group group);
    QString helpText() const { return help_->text(); }
    bool locked() const { return locked_; }

    QWidget* control(int id) const;
    BusyPicture* busyPicture() const { return busy_; }
    QLabel* helpLabel() const { return help_; }
    QLabel* firewallNotice() const { return notice2_; }

signals:
    // The main client is to be started ("OK" after a registration or over a stored identity).
    void launchMainClient();
    void firewallPageRequested(const QString& address);

private:
    void pressRegister();
    void pressOk();
    void onFinished(const Result& result);
    void showStarted(Start start);
    void lockForm();
    void setGroupEnabled();
    void layoutControls();

    Registration* registration_;
    QString firewallAddress_;
    Group group_ = Group::NewUser;
    bool locked_ = false;
    // What "OK" does: start the main client (after writing the first ID file when
    // `writeCard_`), or only close.
    bool okLaunches_ = true;
    bool writeCard_ = false;
    Result result_;

    QLabel* notice1_;
    QLabel* notice2_;
    BusyPicture* busy_;
    QGroupBox* newBox_;
    QGroupBox* oldBox_;
    QRadioButton* newRadio_;
    QRadioButton* oldRadio_;
    QList<QLabel*> newLabels_, oldLabels_;
    QLineEdit* nickname_;
    QLineEdit* email_;
    QComboBox* country_;
    QLineEdit* city_;
    QLineEdit* password_;
    QLineEdit* number_;
    QLineEdit* oldPassword_;
    QLabel* help_;
    tv::FlatButton* register_;
    tv::FlatButton* cancel_;
    tv::FlatButton* ok_;
};

} // namespace tv::reg
