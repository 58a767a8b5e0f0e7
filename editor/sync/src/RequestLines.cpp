/*
 * Turns the values of a product send or a withdrawal into the fixed-size buffer that goes to the
 * request server. Both builders check numbers and texts first, then join the fields with "^" and
 * leave the length check to inBuffer, since the length is known only once the line is built. Each
 * kind of line has a single refusal message, whichever value was at fault.
 */
#include "RequestLines.h"
#include "tv/CodePage.h"

namespace tv::editor
{

namespace
{

// Texts go out in the single-byte code page of the caret records.
bool fitsLine(const QString& text)
{
    // Optional fields must be replaced before this check, as productSendBuffer does with "NONE"
    // for price and page.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c == u'^' || c == u'#' || c.unicode() < 0x20 || c.unicode() == 0x7f ||
            !tv::inCodePage(c.unicode()))
            return false;
    }
    return true;
}

std::variant<QByteArray, InvalidRequest> inBuffer(const QByteArray& line, int size,
                                                  const QString& message)
{
    // For a size of 550, a line of 549 bytes still fits and one of 550 is refused.
    if (line.size() >= size) // the buffer keeps a terminating zero
        return InvalidRequest{message};
    QByteArray buffer(size, '\0');
    std::copy(line.begin(), line.end(), buffer.begin());
    return buffer;
}

} // namespace

std::variant<QByteArray, InvalidRequest> productSendBuffer(const ProductSendValues& v)
{
    const QString message =
        QStringLiteral("Error: \"ProductSend()\" - invalid parameter encountered.");
    const QString price = v.price.isEmpty() ? QStringLiteral("NONE") : v.price;
    // The currency goes with the price: currency 3 beside an empty price is sent as 0.
    const int currency = v.price.isEmpty() ? 0 : v.currency;
    const QString page = v.page.isEmpty() ? QStringLiteral("NONE") : v.page;
    if (v.number < 0 || v.country < 0 || v.category < 0 || v.category > 499 || v.status < 1 ||
        v.status > 6 || currency < 0 || !fitsLine(v.city) || !fitsLine(price) ||
        !fitsLine(v.name) || !fitsLine(v.nickname) || !fitsLine(page))
        return InvalidRequest{message};
    const QByteArray line =
        "F:^" + QByteArray::number(v.number) + "^0^" + QByteArray::number(v.category) + '^' +
        QByteArray::number(v.status) + '^' + tv::toWire(v.nickname) + '^' + tv::toWire(v.name) +
        '^' + QByteArray::number(v.country) + '^' + tv::toWire(v.city) + '^' + tv::toWire(price) +
        '^' + QByteArray::number(currency) + '^' + tv::toWire(page) + "^\r\n";
    return inBuffer(line, kProductSendBuffer, message);
}

std::variant<QByteArray, InvalidRequest> withdrawalBuffer(const WithdrawalValues& v)
{
    const QString message =
        QStringLiteral("Error: \"DeleteSend()\" - invalid parameter encountered.");
    if (v.number < 0 || v.category < 0 || v.category > 499 || !fitsLine(v.name))
        return InvalidRequest{message};
    // Number 7, category 12 and name "Lamp" give "H:7^12^Lamp^ \r\n".
    const QByteArray line = "H:" + QByteArray::number(v.number) + '^' +
                            QByteArray::number(v.category) + '^' + tv::toWire(v.name) + "^ \r\n";
    return inBuffer(line, kWithdrawalBuffer, message);
}

} // namespace tv::editor
