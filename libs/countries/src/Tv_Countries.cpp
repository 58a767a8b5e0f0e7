// The country and currency tables. Names are kept letter for letter as the service and the
// stored files use them, odd spellings and trailing blanks included ("Czech Republic ",
// "Korea North ", "Korea South ", "Malaw", "Kazakstan", "Andoran peseta", ...): files and
// records hold these names and indexes, so do not "correct" them.

#include "Tv_Countries.h"

#include <cstring>

namespace {

// Size of kCountries: the 236 names that the catalogue also lists, plus the closing "n/a". The
// same constant sizes the array, bounds func32_Get_CountrName and ends the name search, so it has
// to move together with the table. Set too low, the array has too many initializers and does not
// compile. Set too high, it does compile, but the extra entries are null pointers, which the
// search would hand to strcmp.
constexpr int kCountryCount = 237;
// Size of kCurrencies, with index 0 taken by "n/a" and the last currency at 178. The code
// functions and the long-name functions both use it, so the two views of the table cannot differ
// in length. As with kCountryCount, a value above the number of rows leaves rows whose pointers
// are null, and the searches would read through them.
constexpr int kCurrencyCount = 179;

// One row of the currency table. Keeping both texts in the same row lets one index serve both sets
// of functions: func32_Get_MoneyNameNumByName("USD") gives 166, and func32_Get_MoneyNameL(166)
// then gives "American Dollar". Neither pointer may be null, because the searches pass them to
// strcmp unchecked.
struct Currency {
    // Matched with its case, so "EUR" is found at 51 while "eur" matches nothing and gives 0.
    const char* code;
    // Also a search key. Some rows differ in a detail of wording: "Mexican Peso (new)" is 110 and
    // "Mexican Peso (old)" is 111, so shortening such a name would break lookups by the stored
    // text.
    const char* longName;
};

// Country index -> name. Entries 0-235 are also the entries of the catalogue's
// "Country Specific" root, in this order; 236 means no country given.
constexpr const char* kCountries[kCountryCount] = {
    "Afghanistan", // 0
    "Albania", // 1
    "Algeria", // 2
    "Andorra", // 3
    "Angola", // 4
    "Antigua", // 5
    "Argentina", // 6
    "Armenia", // 7
    "Australia", // 8
    "Austria", // 9
    "Azerbaijan", // 10
    "Bahamas", // 11
    "Bahrain", // 12
    "Bangladesh", // 13
    "Barbados", // 14
    "Barbuda", // 15
    "Belarus", // 16
    "Belgium", // 17
    "Belize", // 18
    "Benin", // 19
    "Bhutan", // 20
    "Bolivia", // 21
    "Bosnia", // 22
    "Botswana", // 23
    "Brazil", // 24
    "Brunei Darussalam", // 25
    "Bulgaria", // 26
    "Burkina Faso", // 27
    "Burundi", // 28
    "Cambodia", // 29
    "Cameroon", // 30
    "Canada", // 31
    "Cape Verde", // 32
    "Central African Republic", // 33
    "Chad", // 34
    "Chile", // 35
    "China", // 36
    "Colombia", // 37
    "Comoros", // 38
    "Congo", // 39
    "Costa Rica", // 40
    "Cote D'ivoire", // 41
    "Croatia", // 42
    "Cuba", // 43
    "Cyprus", // 44
    "Czech Republic ", // 45
    "Denmark", // 46
    "Djibouti", // 47
    "Dominica", // 48
    "Dominican Republic", // 49
    "Ecuador", // 50
    "Egypt", // 51
    "El Salvador", // 52
    "Eritrea", // 53
    "Estonia", // 54
    "Ethiopia", // 55
    "Fiji", // 56
    "Finland", // 57
    "France", // 58
    "Gabon", // 59
    "Gambia", // 60
    "Georgia", // 61
    "Germany", // 62
    "Ghana", // 63
    "Greece", // 64
    "Grenada", // 65
    "Guatemala", // 66
    "Guinea", // 67
    "Guinea-Bissau", // 68
    "Guinea Equatorial", // 69
    "Guyana", // 70
    "Haiti", // 71
    "Herzegovina", // 72
    "Honduras", // 73
    "Hungary", // 74
    "Iceland", // 75
    "India", // 76
    "Indonesia", // 77
    "Iran", // 78
    "Iraq", // 79
    "Ireland", // 80
    "Israel", // 81
    "Italy", // 82
    "Jamaica", // 83
    "Japan", // 84
    "Jordan", // 85
    "Kazakstan", // 86
    "Kenya", // 87
    "Korea North ", // 88
    "Korea South ", // 89
    "Kuwait", // 90
    "Kyrgyzstan", // 91
    "Lao", // 92
    "Latvia", // 93
    "Lebanon", // 94
    "Lesotho", // 95
    "Liberia", // 96
    "Libya", // 97
    "Liechtenstein", // 98
    "Lithuania", // 99
    "Luxembourg", // 100
    "Macedonia", // 101
    "Madagascar", // 102
    "Malaw", // 103
    "Malaysia", // 104
    "Maldives", // 105
    "Mali", // 106
    "Malta", // 107
    "Marshall Islands", // 108
    "Mauritania", // 109
    "Mauritius", // 110
    "Mexico", // 111
    "Micronesia", // 112
    "Moldova", // 113
    "Monaco", // 114
    "Mongolia", // 115
    "Morocco", // 116
    "Mozambique", // 117
    "Myanmar", // 118
    "Namibia", // 119
    "Nepal", // 120
    "Netherlands", // 121
    "New Zealand", // 122
    "Nicaragua", // 123
    "Niger", // 124
    "Nigeria", // 125
    "Norway", // 126
    "Oman", // 127
    "Pakistan", // 128
    "Palau", // 129
    "Palestine", // 130
    "Panama", // 131
    "Papua New Guinea", // 132
    "Paraguay", // 133
    "Peru", // 134
    "Philippines", // 135
    "Poland", // 136
    "Portugal", // 137
    "Qatar", // 138
    "Romania", // 139
    "Russian Federation", // 140
    "Rwanda", // 141
    "Saint Kitts And Nevis", // 142
    "Saint Lucia", // 143
    "Saint Vincent And The Grenadines", // 144
    "Samoa", // 145
    "San Marino", // 146
    "Sao Tome And Principe", // 147
    "Saudi Arabia", // 148
    "Senegal", // 149
    "Seychelles", // 150
    "Sierra Leone", // 151
    "Singapore", // 152
    "Slovak Republic", // 153
    "Slovenia", // 154
    "Solomon Islands", // 155
    "Somalia", // 156
    "South Africa", // 157
    "Spain", // 158
    "Sri Lanka", // 159
    "Sudan", // 160
    "Suriname", // 161
    "Swaziland", // 162
    "Sweden", // 163
    "Syria", // 164
    "Tajikistan", // 165
    "Tanzania", // 166
    "Thailand", // 167
    "Togo", // 168
    "Trinidad And Tobago", // 169
    "Tunisia", // 170
    "Turkey", // 171
    "Turkmenistan", // 172
    "Uganda", // 173
    "Ukraine", // 174
    "United Arab Emirates", // 175
    "United Kingdom", // 176
    "USA - Alabama", // 177
    "USA - Alaska", // 178
    "USA - Arizona", // 179
    "USA - Arkansas", // 180
    "USA - California", // 181
    "USA - Colorado", // 182
    "USA - Connecticut", // 183
    "USA - Delaware", // 184
    "USA - Florida", // 185
    "USA - Georgia", // 186
    "USA - Hawaii", // 187
    "USA - Idaho", // 188
    "USA - Illinois", // 189
    "USA - Indiana", // 190
    "USA - Iowa", // 191
    "USA - Kansas", // 192
    "USA - Kentucky", // 193
    "USA - Louisiana", // 194
    "USA - Maine", // 195
    "USA - Maryland", // 196
    "USA - Massachusetts", // 197
    "USA - Michigan", // 198
    "USA - Minnesota", // 199
    "USA - Mississippi", // 200
    "USA - Missouri", // 201
    "USA - Montana", // 202
    "USA - Nebraska", // 203
    "USA - Nevada", // 204
    "USA - New Hampshire", // 205
    "USA - New Jersey", // 206
    "USA - New Mexico", // 207
    "USA - New York", // 208
    "USA - North Carolina", // 209
    "USA - North Dakota", // 210
    "USA - Ohio", // 211
    "USA - Oklahoma", // 212
    "USA - Oregon", // 213
    "USA - Pennsylvania", // 214
    "USA - Rhode Island", // 215
    "USA - South Carolina", // 216
    "USA - South Dakota", // 217
    "USA - Tennessee", // 218
    "USA - Texas", // 219
    "USA - Utah", // 220
    "USA - Vermont", // 221
    "USA - Virginia", // 222
    "USA - Washington", // 223
    "USA - West Virginia", // 224
    "USA - Wisconsin", // 225
    "USA - Wyoming", // 226
    "Uruguay", // 227
    "Uzbekistan", // 228
    "Vanuatu", // 229
    "Venezuela", // 230
    "Viet Nam", // 231
    "Yemen", // 232
    "Yugoslavia (Serbia/Montenegro)", // 233
    "Zambia", // 234
    "Zimbabwe", // 235
    "n/a", // 236
};

// Currency index -> code and long name; 0 means no currency given.
constexpr Currency kCurrencies[kCurrencyCount] = {
    {"n/a", "n/a"}, // 0
    {"ADP", "Andoran peseta"}, // 1
    {"AED", "United Arab Emirates Dirham"}, // 2
    {"AFA", "Afghanistan Afghani"}, // 3
    {"ALL", "Albanian Lek"}, // 4
    {"AMD", "Armenian Dram"}, // 5
    {"AOK", "Angolan Kwanza"}, // 6
    {"ARA", "Argentinian Austral"}, // 7
    {"ARS", "Argentina Peso"}, // 8
    {"ATS", "Austrian Schilling"}, // 9
    {"AUD", "Australian Dollar"}, // 10
    {"AWG", "Aruban Guilder"}, // 11
    {"AZM", "Azerbaijan Manat"}, // 12
    {"BAD", "Bosnia-Herzogovinian Dinar"}, // 13
    {"BBD", "Barbados Dollar"}, // 14
    {"BDT", "Bangladesh Taka"}, // 15
    {"BEF", "Belgian Franc"}, // 16
    {"BGL", "Bulgarian Lev"}, // 17
    {"BHD", "Bahrain Dinar"}, // 18
    {"BIF", "Burundi Franc"}, // 19
    {"BMD", "Bermudan Dollar"}, // 20
    {"BND", "Brunei Dollar"}, // 21
    {"BOB", "Bolivian Boliviano"}, // 22
    {"BRL", "Brazilian Real"}, // 23
    {"BSD", "Bahaman Dollar"}, // 24
    {"BWP", "Botswana Pula"}, // 25
    {"BYR", "Belorussian Ruble"}, // 26
    {"BZD", "Belize Dollar"}, // 27
    {"CAD", "Canadian Dollar"}, // 28
    {"CDP", "Santo Domiongo"}, // 29
    {"CHF", "Swiss Franc"}, // 30
    {"CLP", "Chilean Peso"}, // 31
    {"CNY", "Chinese Yuan"}, // 32
    {"COP", "Colombian Peso"}, // 33
    {"CRC", "Costa Rica Colon"}, // 34
    {"CUP", "Cuban Peso"}, // 35
    {"CVE", "Cape Verde Escudo"}, // 36
    {"CYP", "Cyprus Pound"}, // 37
    {"CZK", "Czech Krona"}, // 38
    {"DEM", "German Mark"}, // 39
    {"DJF", "Djibouti Franc"}, // 40
    {"DKK", "Danish Krone"}, // 41
    {"DOP", "Dominican Peso"}, // 42
    {"DRP", "Dominican Republic Peso"}, // 43
    {"DZD", "Algerian Dinar"}, // 44
    {"ECS", "Ecuador Sucre"}, // 45
    {"ECU", "European Currency Unit"}, // 46
    {"EEK", "Estonian Krone"}, // 47
    {"EGP", "Egyptian Pound"}, // 48
    {"ESP", "Spanish Peseta"}, // 49
    {"ETB", "Ethiopian Birr"}, // 50
    {"EUR", "Currency of EMU member states"}, // 51
    {"FIM", "Finnish Mark"}, // 52
    {"FJD", "Fiji Dollar"}, // 53
    {"FKP", "Falkland Pound"}, // 54
    {"FRF", "French Franc"}, // 55
    {"GBP", "British Pound"}, // 56
    {"GEK", "Georgian Kupon"}, // 57
    {"GHC", "Ghanian Cedi"}, // 58
    {"GIP", "Gibraltar Pound"}, // 59
    {"GMD", "Gambian Dalasi"}, // 60
    {"GNF", "Guinea Franc"}, // 61
    {"GRD", "Greek Drachma"}, // 62
    {"GTQ", "Guatemalan Quedzal"}, // 63
    {"GWP", "Guinea Peso"}, // 64
    {"GYD", "Guyanese Dollar"}, // 65
    {"HKD", "Hong Kong Dollar"}, // 66
    {"HNL", "Honduran Lempira"}, // 67
    {"HRK", "Croatian Kuna"}, // 68
    {"HTG", "Haitian Gourde"}, // 69
    {"HUF", "Hungarian forint"}, // 70
    {"IDR", "Indeonesian Rupiah"}, // 71
    {"IEP", "Irish Pound"}, // 72
    {"INR", "Indian Rupee"}, // 73
    {"IQD", "Iraqui Dinar"}, // 74
    {"IRR", "Iranian Rial"}, // 75
    {"ISK", "Iceland Krona"}, // 76
    {"ITL", "Italian Lira"}, // 77
    {"JMD", "Jamaican Dollar"}, // 78
    {"JOD", "Jordanian Dinar"}, // 79
    {"JPY", "Japanese Yen"}, // 80
    {"KES", "Kenyan Shilling"}, // 81
    {"KHR", "Cambodian Riel"}, // 82
    {"KIS", "Kirghizstan Som"}, // 83
    {"KMF", "Comoros Franc"}, // 84
    {"KPW", "North Korean Won"}, // 85
    {"KRW", "South Korean Won"}, // 86
    {"KWD", "Kuwaiti Dinar"}, // 87
    {"KYD", "Cayman Dollar"}, // 88
    {"KZT", "Kazakhstani Tenge"}, // 89
    {"LAK", "Laotian Kip"}, // 90
    {"LBP", "Lebanese Pound"}, // 91
    {"LKR", "Sri Lankan Rupee"}, // 92
    {"LRD", "Liberian Dollar"}, // 93
    {"LSL", "Lesotho Loti"}, // 94
    {"LTL", "Lithuanian Lita"}, // 95
    {"LUF", "Luxembourgian Franc"}, // 96
    {"LVL", "Latvian Lat"}, // 97
    {"LYD", "Libyan Dinar"}, // 98
    {"MAD", "Moroccan Dirham"}, // 99
    {"MDL", "Moldavian Lei"}, // 100
    {"MGF", "Madagascan Franc"}, // 101
    {"MNC", "Monaco"}, // 102
    {"MNT", "Mongolian Tugrik"}, // 103
    {"MOP", "Macao Pataca"}, // 104
    {"MRO", "Mauritanian Ouguiya"}, // 105
    {"MTL", "Maltese Lira"}, // 106
    {"MUR", "Mauritius Rupee"}, // 107
    {"MVR", "Maldive Rufiyaa"}, // 108
    {"MWK", "Malawi Kwacha"}, // 109
    {"MXN", "Mexican Peso (new)"}, // 110
    {"MXP", "Mexican Peso (old)"}, // 111
    {"MYR", "Malaysian Ringgit"}, // 112
    {"MZM", "Mozambique Metical"}, // 113
    {"NGN", "Nigerian Naira"}, // 114
    {"NIO", "Nicaraguan Cordoba"}, // 115
    {"NIS", "New Isreali Shekel"}, // 116
    {"NLG", "Netherlands Guilder"}, // 117
    {"NOK", "Norwegian Krone"}, // 118
    {"NPR", "Nepalese Rupee"}, // 119
    {"NZD", "New Zealand Dollars"}, // 120
    {"OMR", "Omani Rial"}, // 121
    {"PAB", "Panamanian Balboa"}, // 122
    {"PEI", "Peruvian Inti"}, // 123
    {"PEN", "Peruvian Sol - New"}, // 124
    {"PES", "Peruvian Sol"}, // 125
    {"PGK", "Papua New Guinea Kina"}, // 126
    {"PHP", "Philippino Peso"}, // 127
    {"PKR", "Pakistan Rupee"}, // 128
    {"PLZ", "Polish Zloty"}, // 129
    {"PTE", "Portuguese Escudo"}, // 130
    {"PYG", "Paraguayan Guarani"}, // 131
    {"QAR", "Qatar Riyal"}, // 132
    {"RMB", "Chinese Renminbi Yuan"}, // 133
    {"ROL", "Roumanian Lei"}, // 134
    {"RUR", "Russian Rouble"}, // 135
    {"RWF", "Rwanda Franc"}, // 136
    {"SAR", "Saudi Riyal"}, // 137
    {"SBD", "Solomon Islands Dollar"}, // 138
    {"SCR", "Seychelles Rupee"}, // 139
    {"SDP", "Sudanese Pound"}, // 140
    {"SEK", "Swedish Krona"}, // 141
    {"SGD", "Singapore Dollar"}, // 142
    {"SHP", "St.Helena Pound"}, // 143
    {"SIT", "Slovenian Tolar"}, // 144
    {"SKK", "Slovakian Krona"}, // 145
    {"SLL", "Sierra Leone Leone"}, // 146
    {"SOS", "Somalian Shilling"}, // 147
    {"SRG", "Surinam Guilder"}, // 148
    {"STD", "Sao Tome / Principe Dobra"}, // 149
    {"SUR", "Russian Ruble (old)"}, // 150
    {"SVC", "El Salvador Colon"}, // 151
    {"SYP", "Syrian Pound"}, // 152
    {"SZL", "Swaziland Lilangeni"}, // 153
    {"THB", "Thailand Baht"}, // 154
    {"TJR", "Tadzhikistani Ruble"}, // 155
    {"TMM", "Turkmenistani Manat"}, // 156
    {"TND", "Tunisian Dinar"}, // 157
    {"TOP", "Tongan Pa'anga"}, // 158
    {"TPE", "Timor Escudo"}, // 159
    {"TRL", "Turkish Lira"}, // 160
    {"TTD", "Trinidad and Tobago Dollar"}, // 161
    {"TWD", "New Taiwan Dollar"}, // 162
    {"TZS", "Tanzanian Shilling"}, // 163
    {"UAK", "Ukrainian Karbowanez"}, // 164
    {"UGS", "Ugandan Shilling"}, // 165
    {"USD", "American Dollar"}, // 166
    {"UYP", "Uruguayan New Peso"}, // 167
    {"VEB", "Venezuelan Bolivar"}, // 168
    {"VND", "Vietnamese Dong"}, // 169
    {"VUV", "Vanuatu Vatu"}, // 170
    {"WST", "Samoan Tala"}, // 171
    {"XAF", "Gabon C.f.A Franc"}, // 172
    {"XCD", "East Carribean Dollar"}, // 173
    {"XOF", "Benin C.f.A. Franc"}, // 174
    {"YER", "Yemeni Ryal"}, // 175
    {"ZAR", "South African Rand"}, // 176
    {"ZMK", "Zambian Kwacha"}, // 177
    {"ZWD", "Zimbabwean Dollar"}, // 178
};

// Comparison behind the three name searches; neither argument may be null, so each search turns a
// null name away first. strcmp compares the terminator too, which is why a trailing blank matters:
// "Korea North" ends at position 11, where the table's "Korea North " still has a blank, so the
// two are unequal. Trimming or folding case here would change all three searches at once.
bool equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

} // namespace

extern "C" {

// Counts the "n/a" entry too. A loop from 0 up to this number ends on "n/a"; one that wants real
// countries has to stop after 235.
int func32_Get_CountrNameNum(void) { return kCountryCount; }

// Direct lookup with a fallback instead of an error, so the result is never null and can go
// straight to strcmp or printf. The caller cannot tell the fallback from a true answer: -1 and 237
// both give "Afghanistan", just as index 0 does. Code that must notice a bad index has to check it
// against func32_Get_CountrNameNum first.
const char* func32_Get_CountrName(int index)
{
    // Both ends need a test because index is signed. 237 equals kCountryCount and falls back to
    // entry 0, while 236 passes and gives "n/a".
    if (index < 0 || index >= kCountryCount)
        return kCountries[0];
    return kCountries[index];
}

// Scans upward from index 0 and returns at the first match; a miss costs a pass over all 237
// entries. The answer 0 means either "Afghanistan" or no match, so a caller that must tell them
// apart has to compare its name with func32_Get_CountrName(0). "n/a" is an ordinary entry here and
// is found at 236.
int func32_Get_CountrNameNumByName(const char* name)
{
    // Has to come before the loop, since strcmp must not be given a null pointer. An empty string
    // needs no such test: no entry is empty, so it runs through the loop and ends at 0 as well.
    if (!name)
        return 0;
    // A binary search would not work here, because the table is not in byte order: "Guinea-Bissau"
    // (68) stands before "Guinea Equatorial" (69) although a blank sorts below a hyphen, and "USA
    // - Alabama" (177) follows "United Kingdom" (176). Re-sorting the table would change the
    // indexes.
    for (int i = 0; i < kCountryCount; ++i)
        if (equal(kCountries[i], name))
            return i;
    return 0;
}

// Includes the "n/a" row, so the currencies themselves are the 178 indexes from 1 up.
int func32_Get_MoneyNameNum(void) { return kCurrencyCount; }

// Works like func32_Get_CountrName, but the fallback row means no currency: -1 and 179 both read
// as "n/a" and are not mistaken for a real currency.
const char* func32_Get_MoneyName(int index)
{
    if (index < 0 || index >= kCurrencyCount)
        return kCurrencies[0].code;
    return kCurrencies[index].code;
}

// Here a result of 0 does no harm as an index, because row 0 stands for no currency: an unknown
// code, a null pointer and "n/a" itself all give 0. The result can be passed on to
// func32_Get_MoneyName or func32_Get_MoneyNameL without a test, and an unknown code then shows as
// "n/a".
int func32_Get_MoneyNameNumByName(const char* code)
{
    if (!code)
        return 0;
    // Row 0 takes part in the search, so "n/a" matches at once. "USD" is reached at i = 166, after
    // 166 mismatches.
    for (int i = 0; i < kCurrencyCount; ++i)
        if (equal(kCurrencies[i].code, code))
            return i;
    return 0;
}

// Returns the same constant as func32_Get_MoneyNameNum because codes and long names share their
// rows, so one loop can use its index for both.
int func32_Get_MoneyNameNumL(void) { return kCurrencyCount; }

// Reads the row whose code func32_Get_MoneyName returns: index 51 gives "Currency of EMU member
// states" here and "EUR" there.
const char* func32_Get_MoneyNameL(int index)
{
    // The same range test as for the codes, so a bad index gives "n/a" from both functions and a
    // displayed pair stays consistent.
    if (index < 0 || index >= kCurrencyCount)
        return kCurrencies[0].longName;
    return kCurrencies[index].longName;
}

// The name must have the table's own spelling: "Andoran peseta" gives 1, while "Andorran Peseta"
// gives 0 like an unknown name. Text obtained from func32_Get_MoneyNameL has that spelling.
int func32_Get_MoneyNameNumByNameL(const char* name)
{
    if (!name)
        return 0;
    // Compares long names alone, so a code such as "USD" runs through all 179 rows and ends at 0.
    for (int i = 0; i < kCurrencyCount; ++i)
        if (equal(kCurrencies[i].longName, name))
            return i;
    return 0;
}

} // extern "C"
