/*
 * Converts the user's ID card between a text file, the edit form and the stored identity. The file
 * has no field names: a value's line number is its field, so writer and reader depend on the same
 * IdField order. Opening a form reads the file or falls back to the identity; saving goes through
 * updateFromForm, which validates, and then saveUpdate, which writes both stores.
 */
#include "IdFile.h"

#include "Tv_Countries.h"
#include "tv/Caret.h"
#include "tv/InstallRoot.h"
#include "tv/Names.h"
#include "tv/TextFile.h"

#include <QFileInfo>

namespace tv::client
{

namespace
{

constexpr int kNameMax = 31;
constexpr int kTextMax = 128;
const QByteArray kEndMarker = "<Info>";

// One value per line: characters that would end or break the line become blanks.
QString oneLine(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    return text;
}

// A maximum of 0 means no limit, so country and number pass uncut.
QString fit(IdField field, const QString& text)
{
    const int max = idFieldMax(field);
    return max > 0 ? text.left(max) : text;
}

} // namespace

int idFieldMax(IdField field)
{
    switch (field) {
    case IdField::Nickname:
    case IdField::First:
    case IdField::Last:
        return kNameMax;
    case IdField::Country:
    case IdField::Number:
        return 0;
    default:
        return kTextMax;
    }
}

QString idFilePath()
{
    return tv::wwwDir() + QStringLiteral("/Id.tvr");
}

// An empty value still writes ":" and a line end, because a skipped line would shift all later
// fields. Control characters become blanks for the same reason.
QByteArray formatIdFile(const IdCard& card)
{
    QByteArray out;
    for (int i = 0; i < kIdFieldCount; ++i) {
        const auto field = IdField(i);
        QString value = oneLine(fit(field, card[field]));
        if (field == IdField::Nickname)
            value = tv::sanitizeNickname(value);
        out += ':' + tv::toWire(value) + "\r\n";
    }
    out += kEndMarker;
    return out;
}

// A short or empty input is no error: fields without a line stay empty.
IdCard parseIdFile(QByteArrayView bytes)
{
    IdCard card;
    int line = 0;
    qsizetype start = 0;
    while (line < kIdFieldCount && start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n')
            ++end;
        QByteArrayView text = bytes.sliced(start, end - start);
        // May pass the end of the input when the last line has no line end; the loop condition
        // then stops it.
        start = end + 1;
        if (text.endsWith('\r'))
            text.chop(1);
        // Values start with ":", so a line starting with "<" can only be the end marker, even if a
        // value itself begins with "<".
        if (text.startsWith('<'))
            break;
        const auto field = IdField(line++);
        // The first character is dropped unread: ":Oslo" gives "Oslo", and a lone ":" leaves the
        // field empty.
        if (text.size() >= 2)
            card[field] = fit(field, tv::fromWire(text.sliced(1)));
    }
    return card;
}

std::optional<IdCard> readIdFile(const QString& path)
{
    const auto bytes = tv::readFile(path);
    if (!bytes)
        return std::nullopt;
    return parseIdFile(*bytes);
}

bool writeIdFile(const QString& path, const IdCard& card)
{
    return tv::writeBinaryFile(path, formatIdFile(card));
}

int countryCount()
{
    return func32_Get_CountrNameNum();
}

QString countryName(int index)
{
    if (index < 0 || index >= countryCount())
        return {};
    return tv::fromWire(func32_Get_CountrName(index));
}

int countryIndex(const QString& name)
{
    if (name.isEmpty())
        return 0;
    return func32_Get_CountrNameNumByName(tv::toWire(name).constData());
}

IdCard cardFromIdentity(const tv::Identity& identity)
{
    IdCard card;
    card[IdField::Nickname] = identity.nickname;
    card[IdField::City] = identity.city;
    // toInt() gives 0 for text that is not a number, so such an identity gets the country at index
    // 0.
    card[IdField::Country] = countryName(identity.country.toInt());
    card[IdField::Number] = identity.number;
    return card;
}

// The form's texts share their indexes with the card's first fields. The country is stored by name
// but edited as an index, so it is looked up.
IdForm formFromCard(const IdCard& card)
{
    IdForm form;
    for (int i = 0; i < kIdTextFields; ++i)
        form.texts[size_t(i)] = card.fields[size_t(i)];
    form.country = countryIndex(card[IdField::Country]);
    return form;
}

// Three cases: a card with a nickname is used as it is; a card without one is overwritten from the
// identity; with no file, one is written and the form is filled straight from the identity.
IdForm openIdForm(const QString& path, const tv::Identity& identity)
{
    std::optional<IdCard> card = readIdFile(path);
    if (card && !(*card)[IdField::Nickname].isEmpty())
        return formFromCard(*card);

    const IdCard first = cardFromIdentity(identity);
    writeIdFile(path, first);
    if (card) {
        // A card without a nickname is replaced by the first card and read again.
        if (const std::optional<IdCard> again = readIdFile(path))
            return formFromCard(*again);
        // Reached when the new card cannot be read back; the form then shows the values in memory.
        return formFromCard(first);
    }
    IdForm form;
    form[IdField::Nickname] = fit(IdField::Nickname, identity.nickname);
    form[IdField::City] = fit(IdField::City, identity.city);
    bool ok = false;
    const int country = identity.country.toInt(&ok);
    // The index comes from stored text, so anything unreadable or out of range becomes 0.
    form.country = ok && country >= 0 && country < countryCount() ? country : 0;
    return form;
}

// Both required fields are checked after sanitising, so what counts is what remains of them. The
// nickname is checked first and is the one reported if both are missing.
std::variant<MissingField, IdUpdate> updateFromForm(const IdForm& form, const QString& ownNumber)
{
    const QString nickname = tv::sanitizeNickname(form[IdField::Nickname]);
    const QString city = tv::sanitizeName(form[IdField::City], kTextMax);
    if (nickname.isEmpty())
        return MissingField::Nickname;
    if (city.isEmpty())
        return MissingField::City;

    IdUpdate update;
    update.identity.number = ownNumber;
    update.identity.nickname = nickname;
    update.identity.country = QString::number(form.country);
    update.identity.city = city;

    for (int i = 0; i < kIdTextFields; ++i)
        update.card.fields[size_t(i)] = form.texts[size_t(i)];
    // Must follow the loop: it replaces the raw nickname with the sanitised one. The card's city
    // stays as typed, while the identity gets the sanitised city.
    update.card[IdField::Nickname] = nickname;
    update.card[IdField::Country] = countryName(form.country);
    update.card[IdField::Number] = ownNumber;
    return update;
}

bool saveUpdate(const IdUpdate& update, const tv::IdentityStore& store, const QString& path)
{
    // Both writes are tried before the results are combined, so a failed identity does not keep
    // the card from being saved. False can therefore mean that one of them was written.
    const bool identityOk = store.write(update.identity);
    const bool fileOk = writeIdFile(path, update.card);
    return identityOk && fileOk;
}

std::optional<QString> homePageAddress(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // An address that already has the prefix is returned unchanged, so it is not added twice.
    if (text.startsWith(QLatin1String("http://")))
        return text;
    return QStringLiteral("http://") + text;
}

std::optional<QString> mailtoAddress(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return QStringLiteral("mailto:") + text;
}

} // namespace tv::client
