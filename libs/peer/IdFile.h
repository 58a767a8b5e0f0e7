#pragma once
// The ID card: Www/Id.tvr, 15 lines of ":" and a value (CRLF on disk) and the end marker
// "<Info>" without a line end. Served to fellow Tovlets by the personal web server and read
// by the ID viewer. Also the rules of the My ID form that edits it, without the widgets.

#include "tv/Identity.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <variant>

namespace tv::client
{

// The card's lines, in file order.
enum class IdField {
    Nickname,
    First,
    Last,
    Email,
    HomePage,
    HomePhone,
    Cellular,
    Fax,
    WorkPhone,
    Address,
    City,
    State,
    Zip,
    Country,
    Number,
};
constexpr int kIdFieldCount = 15;
// Lines 1-13 are edited as text; 14 is the country, 15 the Tovlet number.
constexpr int kIdTextFields = 13;

// The most characters a field holds (31 for the names, 128 for the rest of lines 1-13);
// 0 for the country and the number, which are not typed.
int idFieldMax(IdField field);

struct IdCard {
    std::array<QString, kIdFieldCount> fields;

    QString& operator[](IdField f) { return fields[size_t(f)]; }
    const QString& operator[](IdField f) const { return fields[size_t(f)]; }
    bool operator==(const IdCard&) const = default;
};

// <install root>/Www/Id.tvr
QString idFilePath();

// The file's bytes. Line 1 goes under the nickname rule; every field is cut to its width
// and a line break inside a value becomes a blank, so each value stays one line.
QByteArray formatIdFile(const IdCard& card);
// Reads lines 1-15; a line of ":" alone (or nothing) is an empty field. Lines from the first
// one that begins with "<" on are not fields. Values are cut to their widths.
IdCard parseIdFile(QByteArrayView bytes);

std::optional<IdCard> readIdFile(const QString& path);
// Whole-file rewrite: a crash never leaves half a card.
bool writeIdFile(const QString& path, const IdCard& card);

// The name of country `index` in the country table; empty for an index outside it.
QString countryName(int index);
// The index of a country name; the first country (0) when no name matches.
int countryIndex(const QString& name);
int countryCount();

// A first card from the identity: the nickname, the city, the country's name and the
// number; everything else empty.
IdCard cardFromIdentity(const tv::Identity& identity);

// What the My ID form shows: the texts of lines 1-13 and the chosen country (-1 none).
struct IdForm {
    std::array<QString, kIdTextFields> texts;
    int country = -1;

    QString& operator[](IdField f) { return texts[size_t(f)]; }
    const QString& operator[](IdField f) const { return texts[size_t(f)]; }
    bool operator==(const IdForm&) const = default;
};

IdForm formFromCard(const IdCard& card);

// Opening the form: reads the card at `path`, or writes a first one from the identity when
// there is none or it names no nickname. The form then shows the card (or, for a new card,
// the identity's nickname, city and country).
IdForm openIdForm(const QString& path, const tv::Identity& identity);

// A mandatory field left empty: "Update" only moves the focus there.
enum class MissingField { Nickname, City };

struct IdUpdate {
    tv::Identity identity; // the nickname and city under the character rule
    IdCard card;           // the texts as typed, the nickname under the rule
};

// "Update": the identity values and the card to write, or the empty mandatory field.
std::variant<MissingField, IdUpdate> updateFromForm(const IdForm& form, const QString& ownNumber);

// Writes the identity and the card of an update. False when either could not be written.
bool saveUpdate(const IdUpdate& update, const tv::IdentityStore& store, const QString& path);

// The address the home page "Test" shows: "http://" put in front unless the text begins with
// it (exactly so: the test is case-sensitive); nullopt for an empty text.
std::optional<QString> homePageAddress(const QString& text);
// "mailto:" and the address; nullopt for an empty text.
std::optional<QString> mailtoAddress(const QString& text);

} // namespace tv::client
