#pragma once
// The sort keys of the members and products views, and the price read as a number.

#include "Records.h"

#include <QString>
#include <optional>
#include <vector>

namespace tv::client
{

// Whether `a` sorts before `b` by a column of the members view (0 nickname, 1 country
// index, 2 city) or of the products view (0 status, 1 product, 2 owner, 3 price, 4 date,
// 5 country index, 6 city); texts compare without regard to case.
bool lessMember(const MemberRecord& a, const MemberRecord& b, int column);
bool lessProduct(const ProductRecord& a, const ProductRecord& b, int column);
// Sorts product records by a column of the products view, keeping the order of equals.
void sortProducts(std::vector<ProductRecord>& records, int column, bool descending);
// The price read as a number: digits before the first ".", "," skipped, then the fraction;
// nullopt when any other character is there.
std::optional<double> priceValue(const QString& price);

} // namespace tv::client
