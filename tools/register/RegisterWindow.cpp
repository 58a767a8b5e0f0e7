#include "RegisterWindow.h"
#include "tv/CodePage.h"

#include "BusyPicture.h"
#include "IdFile.h"
#include "Tv_Countries.h"
#include "tv/FlatButton.h"
#include "tv/RefusedChars.h"
#include "tv/Skin.h"

#include <QGuiApplication>
#include <QScreen>

namespace tv::reg
{

namespace
{

const QString kNewUserHelp = QStringLiteral(
    "New Tovera user:\n 1)  Fill in all the details.\n 2)  In case you'll forget your password "
    "(required for reinstallations), we will Email it to you.\n 3)  Click \"Register\" to "
    "finish the installation process.");
const QString kRegisteredHelp = QStringLiteral(
    "If you are a registered Tovlet:\n 1)  Fill in your Tovlet Number and Password.\n 2)  If "
    "you forgot your password, it will automatically be sent to your registered Email within "
    "24 hours.\n 3)  Click \"Register\" to finish the installation process.");
const QString kCongratulations =
    QStringLiteral("Congratulations! You are registered. Press 'OK' to launch Tovera.");
const QString kWrongPassword = QStringLiteral(
    "The password is incorrect, the correct one will sent within 24 hours to your registered "
    "Email.");
const QString kIncomplete = QStringLiteral(
    "The registration process is not complete:\n 1)  If you are behind a firewall see the link "
    "above before you continue.\n 2)  Check your Internet connection.");

const QColor kDarkRed(127, 0, 0);
const QColor kDarkBlue(0, 0, 127);

// Sizes in pixels for layoutControls. Two boxes of 248 with outer margins of 7 leave a gap of 10
// in the width of 520. The fifth row starts at 24 + 4 * 25 = 124 and ends at 145, inside the box
// height of 155.
constexpr int kWidth = 520;
constexpr int kHeight = 345;
constexpr int kBoxTop = 62;
constexpr int kBoxHeight = 155;
constexpr int kBoxWidth = 248;
constexpr int kRowHeight = 21;
constexpr int kRowStep = 25;
constexpr int kLabelWidth = 98;

void colourText(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

} // namespace

QString alreadyRegisteredText(const QString& nickname, const QString& number)
{
    // The two-argument arg() fills both places in one pass, so a nickname that contains "%2" is
    // shown as it is and not replaced by the number.
    return QStringLiteral("You are already registered under:\n\r\n\rNickname: \t\t%1\n\rTovlet "
                          "Number: \t%2")
        .arg(nickname, number);
}

RegisterWindow::RegisterWindow(Registration* registration, const tv::Skin& skin,
                               QString firewallAddress, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), registration_(registration),
      firewallAddress_(std::move(firewallAddress))
{
    setObjectName(kWindowClass);
    setWindowTitle(QStringLiteral("  Initial Registration"));
    setAttribute(Qt::WA_DeleteOnClose);
    const QColor bg = skin.colour(SkinBackground);
    const QColor text = skin.colour(SkinText2);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Button, bg);
    setPalette(pal);
    setAutoFillBackground(true);

    notice1_ = new QLabel(QStringLiteral("Make sure you are connected to the Internet."), this);
    colourText(notice1_, kDarkRed);
    // The notice, the link and "first." in one line; the link is drawn dark blue and
    // underlined, and the cursor becomes a hand over it.
    notice2_ = new QLabel(this);
    notice2_->setTextFormat(Qt::RichText);
    notice2_->setText(
        QStringLiteral("<span style=\"color:#7f0000\">IMPORTANT: If you are behind a firewall, "
                       "read</span> <a href=\"firewall\" style=\"color:#00007f; "
                       "text-decoration:underline\">firewall readme</a> <span "
                       "style=\"color:#7f0000\">first.</span>"));
    notice2_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(notice2_, &QLabel::linkActivated, this,
            [this] { emit firewallPageRequested(firewallAddress_); });
    busy_ = new BusyPicture(skin, this);

    newBox_ = new QGroupBox(QStringLiteral("      For Our New Tovera Users "), this);
    oldBox_ = new QGroupBox(QStringLiteral("      For Our Registered Tovera Users "), this);
    newRadio_ = new QRadioButton(this);
    oldRadio_ = new QRadioButton(this);
    newRadio_->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(newBox_), static_cast<QWidget*>(oldBox_),
                       static_cast<QWidget*>(newRadio_), static_cast<QWidget*>(oldRadio_)})
        colourText(w, text);

    auto field = [this, &text](QGroupBox* box, int maxLength, const char* tip) {
        auto* e = new QLineEdit(box);
        e->setMaxLength(maxLength);
        e->setToolTip(QLatin1String(tip));
        colourText(e, text);
        tv::refuseChars(e, tv::kCaretOnly); // every field but the nickname goes into a record
        return e;
    };
    nickname_ = field(newBox_, 31, "Maximum 31 characters");
    nickname_->setValidator(nullptr); // what a nickname cannot hold becomes "-" when stored
    email_ = field(newBox_, 60,
                   "Enter your correct Email as it will be used in case you forget your "
                   "password.");
    country_ = new QComboBox(newBox_);
    for (int i = 0; i < func32_Get_CountrNameNum(); ++i)
        country_->addItem(tv::fromWire(func32_Get_CountrName(i)));
    country_->setCurrentIndex(0);
    city_ = field(newBox_, 32, "Enter a city");
    password_ = field(newBox_, kPasswordMax, "Enter a password");
    number_ = field(oldBox_, 12, "Enter your Tovlet Number");
    oldPassword_ = field(oldBox_, kPasswordMax, "Enter your password to verify your Tovlet Number");
    // Passwords are typed blind.
    password_->setEchoMode(QLineEdit::Password);
    oldPassword_->setEchoMode(QLineEdit::Password);

    for (const char* caption : {"Nickname ", "Email ", "Country ", "City ", "Password "}) {
        auto* l = new QLabel(QLatin1String(caption), newBox_);
        colourText(l, text);
        newLabels_.append(l);
    }
    for (const char* caption : {"Tovlet Number ", "Password "}) {
        auto* l = new QLabel(QLatin1String(caption), oldBox_);
        colourText(l, text);
        oldLabels_.append(l);
    }

    help_ = new QLabel(kNewUserHelp, this);
    help_->setTextFormat(Qt::PlainText);
    help_->setWordWrap(true);
    help_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    colourText(help_, kDarkRed);

    register_ = new FlatButton(QStringLiteral("Register"), this);
    cancel_ = new FlatButton(QStringLiteral("Cancel"), this);
    ok_ = new FlatButton(QStringLiteral("OK"), this);
    for (FlatButton* b : {register_, cancel_, ok_})
        b->setBackground(bg);
    register_->setToolTip(QStringLiteral("Begin Registration Process."));
    cancel_->setToolTip(QStringLiteral("Cancel and Close."));
    ok_->hide();

    connect(newRadio_, &QRadioButton::clicked, this, [this] { chooseGroup(Group::NewUser); });
    connect(oldRadio_, &QRadioButton::clicked, this,
            [this] { chooseGroup(Group::RegisteredUser); });
    connect(register_, &QAbstractButton::clicked, this, &RegisterWindow::pressRegister);
    connect(cancel_, &QAbstractButton::clicked, this, &QWidget::close);
    connect(ok_, &QAbstractButton::clicked, this, &RegisterWindow::pressOk);
    connect(registration_, &Registration::finished, this, &RegisterWindow::onFinished);

    setFixedSize(kWidth, kHeight);
    layoutControls();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + (s.width() - kWidth) / 2, s.y() + (s.height() - kHeight) / 2);
    }
    setGroupEnabled();

    if (const auto stored = registration_->storedIdentity()) {
        help_->setText(alreadyRegisteredText(stored->nickname, stored->number));
        lockForm();
    } else {
        nickname_->setFocus();
    }
}

void RegisterWindow::layoutControls()
{
    notice1_->setGeometry(10, 6, 440, 18);
    notice2_->setGeometry(10, 26, 440, 18);
    busy_->move(kWidth - 25 - 12, 10);

    newBox_->setGeometry(7, kBoxTop, kBoxWidth, kBoxHeight);
    oldBox_->setGeometry(kWidth - 7 - kBoxWidth, kBoxTop, kBoxWidth, kBoxHeight);
    // The radio buttons sit over the blanks that open each group's title.
    newRadio_->setGeometry(newBox_->x() + 10, kBoxTop, 20, 18);
    oldRadio_->setGeometry(oldBox_->x() + 10, kBoxTop, 20, 18);
    newRadio_->raise();
    oldRadio_->raise();

    const int fieldX = 8 + kLabelWidth;
    const int fieldWidth = kBoxWidth - fieldX - 8;
    QWidget* newFields[] = {nickname_, email_, country_, city_, password_};
    for (int i = 0; i < 5; ++i) {
        const int y = 24 + i * kRowStep;
        newLabels_[i]->setGeometry(8, y, kLabelWidth, kRowHeight);
        newFields[i]->setGeometry(fieldX, y, fieldWidth, kRowHeight);
    }
    QWidget* oldFields[] = {number_, oldPassword_};
    for (int i = 0; i < 2; ++i) {
        const int y = 24 + i * kRowStep;
        oldLabels_[i]->setGeometry(8, y, kLabelWidth, kRowHeight);
        oldFields[i]->setGeometry(fieldX, y, fieldWidth, kRowHeight);
    }

    help_->setGeometry(10, kBoxTop + kBoxHeight + 6, kWidth - 20, 80);
    const int buttonY = kHeight - 28;
    register_->setGeometry(kWidth / 2 - 75, buttonY, 70, 20);
    cancel_->setGeometry(kWidth / 2 + 5, buttonY, 70, 20);
    ok_->setGeometry((kWidth - 70) / 2, buttonY, 70, 20);
}

QWidget* RegisterWindow::control(int id) const
{
    switch (id) {
    case ids::newUser:
        return newRadio_;
    case ids::registeredUser:
        return oldRadio_;
    case ids::nickname:
        return nickname_;
    case ids::email:
        return email_;
    case ids::country:
        return country_;
    case ids::city:
        return city_;
    case ids::password:
        return password_;
    case ids::number:
        return number_;
    case ids::registeredPassword:
        return oldPassword_;
    case ids::registerButton:
        return register_;
    case ids::cancel:
        return cancel_;
    case ids::ok:
        return ok_;
    default:
        return nullptr;
    }
}

void RegisterWindow::command(int id)
{
    // A posted command does what a click does, and only where a click could.
    QWidget* w = control(id);
    if (!w || !w->isVisible() || !w->isEnabled())
        return;
    // The ids of text fields and of the country list pass the checks above but are not buttons, so
    // a command to them has no effect.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->click();
}

void RegisterWindow::setControlText(int id, const QString& text)
{
    if (id == ids::country) {
        // MatchFixedString compares the whole name without regard to case. An unknown name gives
        // -1 and leaves the selection alone.
        const int index = country_->findText(text, Qt::MatchFixedString);
        if (index >= 0 && country_->isEnabled())
            country_->setCurrentIndex(index);
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(control(id)); e && e->isEnabled())
        e->setText(text); // cut to the field's length as typing would be
}

void RegisterWindow::chooseGroup(Group group)
{
    // Callers other than the radio buttons can reach this, so disabled buttons alone would not
    // stop a change of group during an exchange or after lockForm.
    if (locked_ || registration_->busy())
        return;
    group_ = group;
    newRadio_->setChecked(group == Group::NewUser);
    oldRadio_->setChecked(group == Group::RegisteredUser);
    help_->setText(group == Group::NewUser ? kNewUserHelp : kRegisteredHelp);
    // The new group's fields are disabled until this call, and Qt does not give focus to a
    // disabled widget, so setFocus comes after it.
    setGroupEnabled();
    (group == Group::NewUser ? nickname_ : number_)->setFocus();
}

void RegisterWindow::setGroupEnabled()
{
    // With the registered group chosen and nothing running, open and o are true and n is false, so
    // only the number and its password can be filled in. During an exchange or once locked, all
    // three are false. Cancel is left out, so it can still close the window while an exchange
    // runs.
    const bool open = !locked_ && !registration_->busy();
    const bool n = open && group_ == Group::NewUser;
    const bool o = open && group_ == Group::RegisteredUser;
    for (QWidget* w : newLabels_)
        w->setEnabled(n);
    for (QWidget* w : {static_cast<QWidget*>(nickname_), static_cast<QWidget*>(email_),
                       static_cast<QWidget*>(country_), static_cast<QWidget*>(city_),
                       static_cast<QWidget*>(password_)})
        w->setEnabled(n);
    for (QWidget* w : oldLabels_)
        w->setEnabled(o);
    number_->setEnabled(o);
    oldPassword_->setEnabled(o);
    newRadio_->setEnabled(open);
    oldRadio_->setEnabled(open);
    register_->setEnabled(open);
}

void RegisterWindow::lockForm()
{
    // Set before setGroupEnabled, which reads it. Nothing sets it back, so a locked form stays
    // locked until the window closes.
    locked_ = true;
    setGroupEnabled();
    newBox_->setEnabled(false);
    oldBox_->setEnabled(false);
    register_->hide();
    cancel_->hide();
    ok_->setGeometry((kWidth - 70) / 2, kHeight - 28, 70, 20);
    ok_->show();
    ok_->setFocus();
}

void RegisterWindow::pressRegister()
{
    Start start;
    // The braces fill the form structs by position, so the order must follow NewUserForm and
    // RegisteredForm. The texts are handed over as typed; Registration does the cutting and the
    // check for empty fields.
    if (group_ == Group::NewUser)
        start = registration_->registerNewUser({nickname_->text(), email_->text(),
                                                country_->currentIndex(), city_->text(),
                                                password_->text()});
    else
        start = registration_->registerUser({number_->text(), oldPassword_->text()});
    showStarted(start);
}

void RegisterWindow::showStarted(Start start)
{
    switch (start) {
    case Start::Exchanging:
        // Registration::exchange has set its busy flag, so this call closes both groups and
        // Register while the request runs.
        setGroupEnabled();
        busy_->start();
        return;
    case Start::AlreadyRegistered: {
        const tv::Identity stored = registration_->storedValues();
        help_->setText(alreadyRegisteredText(stored.nickname, stored.number));
        okLaunches_ = true;
        writeCard_ = false;
        lockForm();
        return;
    }
    case Start::IdentityPresent: {
        // "Cancel" becomes a centred "OK" that only closes.
        const tv::Identity stored = registration_->storedValues();
        help_->setText(alreadyRegisteredText(stored.nickname, stored.number));
        okLaunches_ = false;
        writeCard_ = false;
        lockForm();
        return;
    }
    case Start::MissingField:
    case Start::Busy:
        return;
    }
}

void RegisterWindow::onFinished(const Result& result)
{
    busy_->stop();
    switch (result.outcome) {
    case Outcome::Registered:
        // Kept because the ID file is written later, in pressOk, when the signal's argument may be
        // gone.
        result_ = result;
        okLaunches_ = true;
        writeCard_ = true;
        help_->setText(kCongratulations);
        lockForm();
        return;
    case Outcome::WrongPassword:
        help_->setText(kWrongPassword);
        break;
    case Outcome::Failed:
        help_->setText(kIncomplete);
        break;
    case Outcome::StoreFailed:
        break; // nothing is shown; the form stays open
    }
    // Reached only when the registration did not succeed. finishWith clears the busy flag before
    // it emits, so the form opens again for another attempt.
    setGroupEnabled();
}

void RegisterWindow::pressOk()
{
    if (okLaunches_) {
        // Written before launchMainClient is emitted, so the file comes before anything a receiver
        // starts. Only Outcome::Registered turns writeCard_ on.
        if (writeCard_)
            writeFirstIdFile(tv::client::idFilePath(), result_);
        emit launchMainClient();
    }
    close();
}

} // namespace tv::reg
