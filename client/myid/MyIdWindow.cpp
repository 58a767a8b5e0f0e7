/*
 * Builds a fixed-size form from a static table of sections and rows, fills it from the ID card and
 * writes the card back on Update. The constructor makes one line edit per text field, stored by
 * IdField, and a country combo box, and only then loads their contents. Buttons do nothing
 * themselves but call command() with a myidcmd identifier, so a direct call to that slot acts like
 * a click. Update collects the controls into an IdForm, has it checked, saves it and announces the
 * new identity before the window closes. finish() and closeEvent() share finished_, so finished()
 * is emitted once however the window goes.
 */
#include "MyIdWindow.h"

#include "tv/FlatButton.h"
#include "tv/RefusedChars.h"
#include "tv/ShowInBrowser.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

namespace tv::client
{

namespace
{

constexpr int kWidth = 410;
constexpr int kHeight = 430;
constexpr int kFlagX = 10;
constexpr int kLabelX = 28;
// The columns must not overlap: the edits end at 168 + 172 = 340, six pixels before the Test
// buttons, which end at 396 of 410.
constexpr int kEditX = 168;
constexpr int kEditWidth = 172;
constexpr int kTestX = 346;
constexpr int kTestWidth = 50;
constexpr int kRowHeight = 19;
// Two pixels more than a row's height, which leaves room for the combo box, one pixel taller than
// an edit.
constexpr int kRowPitch = 21;
constexpr int kHeadingHeight = 16;

struct Row {
    const char* label;
    IdField field;
    // Draws the flag and nothing else. Whether Update accepts an empty field is decided by
    // updateFromForm(), so the two have to be changed together.
    bool mandatory;
    // Null for the country row, where the constructor makes a combo box and does not read the tip.
    const char* tip;
};

struct Section {
    const char* heading;
    std::vector<Row> rows;
};

// The order here is the order on screen. Each text field needs its row, and so does Country:
// fill() and form() use every edit and the combo box without a null check.
const std::vector<Section>& sections()
{
    static const std::vector<Section> s = {
        {"IDENTITY",
         {{"Company or Nickname", IdField::Nickname, true,
           "Mandatory field: maximum 31 characters, use ONLY Aa-Zz and/or 0-9"},
          {"First", IdField::First, false, "Maximum 31 characters, use ONLY Aa-Zz and/or 0-9"},
          {"Last", IdField::Last, false, "Maximum 31 characters, use ONLY Aa-Zz and/or 0-9"}}},
        {"INTERNET",
         {{"Email", IdField::Email, false, "My Email address, example: tovlet@example.com"},
          {"HomePage", IdField::HomePage, false, "My personal website, example: www.example.com"}}},
        {"PHONE NUMBERS",
         {{"Home", IdField::HomePhone, false, "My home phone number"},
          {"Cellular", IdField::Cellular, false, "My cellular phone number"},
          {"Fax", IdField::Fax, false, "My fax number"},
          {"Work", IdField::WorkPhone, false, "My work phone number"}}},
        {"LOCATION",
         {{"Address", IdField::Address, false, "My street address"},
          {"City", IdField::City, true, "My city"},
          {"State", IdField::State, false, "My state"},
          {"Zip", IdField::Zip, false, "My zip code"},
          {"Country", IdField::Country, true, nullptr}}},
    };
    return s;
}

} // namespace

// Qt::Widget is 0, so Edit mode adds no flag, while FirstRun stays on top.
MyIdWindow::MyIdWindow(tv::Identity identity, const tv::Skin& skin, Mode mode, QString idPath,
                       tv::IdentityStore store, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          (mode == Mode::FirstRun ? Qt::WindowStaysOnTopHint : Qt::Widget)),
      identity_(std::move(identity)), idPath_(std::move(idPath)), store_(std::move(store)),
      browser_([](const QString& address) { tv::showInBrowser(address); }),
      urlOpener_([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("MyIDClass"));
    // The object goes away after closing, so an owner must drop its pointer when finished()
    // arrives.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(mode == Mode::FirstRun
                       ? QStringLiteral(" To let other Tovlets reach you easily, please fill in "
                                        "your details below")
                       : QStringLiteral("  My ID"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    const QColor background = skin.colour(tv::SkinBackground);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, skin.colour(tv::SkinText));
    setPalette(pal);

    const QPixmap flag = skin.picture(QStringLiteral("FLG_ATTN1"));
    // Centres the 12-pixel flag in a 19-pixel row: (19 - 12) / 2 puts it 3 pixels below y.
    auto addFlag = [&](int y) {
        auto* f = new QLabel(this);
        f->setPixmap(flag);
        f->setGeometry(kFlagX, y + (kRowHeight - 12) / 2, 12, 12);
    };
    QFont headingFont = font();
    headingFont.setBold(true);

    // Running top edge of the next control. The first heading is at 6, its rows at 24, 45 and 66,
    // the separator at 89 and the next heading at 94.
    int y = 6;
    for (const Section& section : sections()) {
        auto* heading = new QLabel(QLatin1String(section.heading), this);
        heading->setFont(headingFont);
        heading->setGeometry(kFlagX, y, 200, kHeadingHeight);
        y += kHeadingHeight + 2;
        for (const Row& row : section.rows) {
            auto* label = new QLabel(QLatin1String(row.label), this);
            label->setGeometry(kLabelX, y, kEditX - kLabelX - 4, kRowHeight);
            if (row.mandatory)
                addFlag(y);
            if (row.field == IdField::Country) {
                country_ = new QComboBox(this);
                // Added in countryName() order and left unsorted, because the box's index is
                // itself the country value in IdForm.
                for (int i = 0; i < countryCount(); ++i)
                    country_->addItem(countryName(i));
                country_->setMaxVisibleItems(15);
                country_->setGeometry(kEditX, y, kEditWidth, kRowHeight + 1);
                label->setBuddy(country_);
            } else {
                auto* edit = new QLineEdit(this);
                // Set before fill() runs, so a longer text from the card is cut to the limit when
                // it is loaded.
                edit->setMaxLength(idFieldMax(row.field));
                tv::refuseChars(edit);
                edit->setGeometry(kEditX, y, kEditWidth, kRowHeight);
                edit->setToolTip(QLatin1String(row.tip));
                label->setBuddy(edit);
                // The same index serves IdForm::texts and, counted from FirstEdit, the control
                // identifiers.
                edits_[size_t(row.field)] = edit;
            }
            // Reads y by reference and is called at once, while y is still this row's. The click
            // handler copies id, since the parameter is gone by the time of a click.
            auto addTest = [&](int id) {
                auto* b = new tv::FlatButton(QStringLiteral("Test"), this);
                b->setBackground(background);
                b->setGeometry(kTestX, y, kTestWidth, kRowHeight);
                connect(b, &QAbstractButton::clicked, this, [this, id] { command(id); });
                return b;
            };
            if (row.field == IdField::Email)
                testEmail_ = addTest(myidcmd::TestEmail);
            if (row.field == IdField::HomePage)
                testHomePage_ = addTest(myidcmd::TestHomePage);
            y += kRowPitch;
        }
        y += 2;
        separators_.append(y);
        y += 5;
    }
    separators_.removeLast(); // lines go between the sections

    // The last row ends above this footer at 402. The sections take their height from the table
    // but kHeight is fixed, so added rows need a taller window.
    const int bottom = kHeight - 28;
    addFlag(bottom);
    auto* note = new QLabel(QStringLiteral("INDICATES MANDATORY FIELD"), this);
    QFont noteFont = font();
    noteFont.setPointSizeF(noteFont.pointSizeF() * 0.85);
    note->setFont(noteFont);
    note->setGeometry(kLabelX, bottom, 180, kRowHeight);

    update_ = new tv::FlatButton(QStringLiteral("Update"), this);
    update_->setToolTip(QStringLiteral("Update and save my ID information"));
    cancel_ = new tv::FlatButton(QStringLiteral("Cancel"), this);
    cancel_->setToolTip(QStringLiteral("Cancel without updating"));
    update_->setGeometry(kWidth - 2 * 80 - 16, bottom - 1, 80, 22);
    cancel_->setGeometry(kWidth - 80 - 10, bottom - 1, 80, 22);
    for (tv::FlatButton* b : {update_, cancel_})
        b->setBackground(background);
    connect(update_, &QAbstractButton::clicked, this, [this] { command(myidcmd::Update); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { command(myidcmd::Cancel); });

    // Has to follow the loop above, which creates the controls that fill() writes to.
    fill(openIdForm(idPath_, identity_));

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    edit(IdField::Nickname)->setFocus();
}

QWidget* MyIdWindow::control(int id) const
{
    // Identifier 265 gives edits_[0] and 270 gives edits_[5]. This range is tested first, and the
    // other controls have single identifiers.
    if (id >= myidcmd::FirstEdit && id < myidcmd::FirstEdit + kIdTextFields)
        return edits_[size_t(id - myidcmd::FirstEdit)];
    switch (id) {
    case myidcmd::Update:
        return update_;
    case myidcmd::Cancel:
        return cancel_;
    case myidcmd::TestEmail:
        return testEmail_;
    case myidcmd::TestHomePage:
        return testHomePage_;
    case myidcmd::Country:
        return country_;
    default:
        return nullptr;
    }
}

void MyIdWindow::setBrowserHandOff(std::function<void(const QString&)> handOff)
{
    browser_ = std::move(handOff);
}

void MyIdWindow::setUrlOpener(std::function<void(const QUrl&)> opener)
{
    urlOpener_ = std::move(opener);
}

void MyIdWindow::command(int id)
{
    switch (id) {
    case myidcmd::Update: {
        // The form has no field for the number, so it is passed on from the current identity.
        const auto result = updateFromForm(form(), identity_.number);
        if (const auto* missing = std::get_if<MissingField>(&result)) {
            // The cursor goes to the field to fill in. The window stays open, and nothing is saved
            // or emitted.
            edit(*missing == MissingField::Nickname ? IdField::Nickname : IdField::City)
                ->setFocus();
            return;
        }
        const IdUpdate& update = std::get<IdUpdate>(result);
        // A file that cannot be written is not reported; the identity still changes.
        saveUpdate(update, store_, idPath_);
        identity_ = update.identity;
        // Sent before finish(), so a directly connected owner has the new values before it hears
        // that the window is closing.
        emit identityChanged(update.identity);
        finish();
        return;
    }
    case myidcmd::Cancel:
        finish();
        return;
    case myidcmd::TestEmail:
        // Tests the text as typed, saved or not. Without a usable address the click does nothing.
        if (const auto address = mailtoAddress(edit(IdField::Email)->text()))
            urlOpener_(QUrl(*address));
        return;
    case myidcmd::TestHomePage:
        if (const auto address = homePageAddress(edit(IdField::HomePage)->text()))
            browser_(*address);
        return;
    default:
        return;
    }
}

void MyIdWindow::fill(const IdForm& form)
{
    for (size_t i = 0; i < edits_.size(); ++i)
        edits_[i]->setText(form.texts[i]);
    country_->setCurrentIndex(form.country);
}

IdForm MyIdWindow::form() const
{
    IdForm f;
    for (size_t i = 0; i < edits_.size(); ++i)
        f.texts[i] = edits_[i]->text();
    f.country = country_->currentIndex();
    return f;
}

// The flag is set before the signal goes out, so a slot that closes the window in response does
// not cause a second finished(). close() then leads to closeEvent(), which finds the flag set.
void MyIdWindow::finish()
{
    if (!finished_) {
        finished_ = true;
        emit finished();
    }
    close();
}

void MyIdWindow::closeEvent(QCloseEvent* event)
{
    // However the window goes, the main window learns that it is gone.
    if (!finished_) {
        finished_ = true;
        emit finished();
    }
    event->accept();
}

void MyIdWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(Qt::black);
    // Separators lie at 89, 156 and 265, and run from x 10 to 400.
    for (int y : separators_)
        p.drawLine(kFlagX, y, kWidth - kFlagX, y);
}

} // namespace tv::client
