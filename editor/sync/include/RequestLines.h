#pragma once
// The two lines the editor sends to the service's request server during a synchronisation:
// a product send ("F:") and a product withdrawal ("H:"), each written into a zero-filled
// buffer that goes out whole.

#include <QByteArray>
#include <QString>
#include <variant>

namespace tv::editor
{

// The buffers the lines are sent in.
constexpr int kProductSendBuffer = 550;
constexpr int kWithdrawalBuffer = 500;

struct ProductSendValues {
    qint64 number = 0; // Tovlet number
    int category = 0;  // 0-499
    int status = 0;    // 1-6 (the service takes 1, 2, 5 and 6)
    int country = 0;   // country index of the record's location
    QString city;      // city name of the record's location
    QString price;     // empty: "NONE" with currency 0
    int currency = 0;
    QString name;
    QString nickname;
    QString page; // empty: "NONE"
};

struct WithdrawalValues {
    qint64 number = 0;
    int category = 0;
    QString name;
};

// The message shown when a value is out of range (title "Error").
struct InvalidRequest {
    QString message;
};

// "F:^number^0^category^status^nickname^name^country^city^price^currency^page^\r\n" in a
// 550-byte buffer. Refused when the number or country index is negative, the category is
// outside 0-499, the status outside 1-6, a text is empty, a text holds "^", "#" or a control
// character (it would change the line), or the line does not fit the buffer.
std::variant<QByteArray, InvalidRequest> productSendBuffer(const ProductSendValues& v);

// "H:number^category^name^ \r\n" in a 500-byte buffer, with the same checks.
std::variant<QByteArray, InvalidRequest> withdrawalBuffer(const WithdrawalValues& v);

} // namespace tv::editor
