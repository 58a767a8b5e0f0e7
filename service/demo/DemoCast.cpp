/*
 * Supplies twelve invented people for a demo, each with a few lines of chat, a reply and two
 * items, and turns names into the numbers of the category, country and currency tables. demoCast
 * builds the list on its first call and hands out that same list from then on. The profiles hold
 * names and codes, not numbers; the three lookup functions find the numbers by searching the
 * tables through the func32 calls. They compare exactly, so a name is found only when its
 * spelling, case included, is the table's own.
 */
#include "DemoCast.h"

#include <Tv_Category.h>
#include <Tv_Countries.h>

namespace tvs::demo
{

namespace
{

// Each root is followed by the entry used with it, in the order categoryId takes them. The two
// belong together: categoryId("Hobbies", "Bicycle") would not accept a Bicycle row whose root is
// Transportation. Keeping the texts here gives every profile of a group the same spelling.
const QString kMeeting = QStringLiteral("Tovera");
const QString kMeetingEntry = QStringLiteral("Tovera Meeting Place");
const QString kHome = QStringLiteral("Home, Garden and Office");
const QString kFurniture = QStringLiteral("Furniture");
const QString kTransport = QStringLiteral("Transportation");
const QString kBicycle = QStringLiteral("Bicycle");
const QString kHobbies = QStringLiteral("Hobbies");
const QString kMusic = QStringLiteral("Music");

// Fills the profiles by position, so the values must follow the field order of DemoProfile. Most
// of the leading fields are texts, and two of them swapped would still compile and merely show up
// in the wrong place. The list order is the order of the append calls, grouped by category.
QList<DemoProfile> makeCast()
{
    using M = Motif;
    QList<DemoProfile> c;
    // The first two texts are equal in each profile but fill separate fields, so neither can be
    // left out. The mail addresses use a domain reserved for examples, which keeps them from
    // belonging to a real person. The %1 in the reply is a Qt argument marker, and each of the
    // twelve replies has exactly one.
    c.append({"Marla",
              "Marla",
              "Quintey",
              "marla@example.org",
              "",
              "Lisbon",
              "Portugal",
              kMeeting,
              kMeetingEntry,
              {"Good morning everyone! The kettle is on in Lisbon.",
               "Anyone here collect old clocks? I have one that ticks like a drum.",
               "Welcome to the newcomers, have a look around, we don't bite."},
              "Hello %1! Thanks for stopping by. The tea set is still here, take a look at my "
              "product page.",
              {{"Hand-painted tea set", 1, "45", "EUR",
                "Six cups, six saucers and a teapot, painted by hand with blue tiles. Never used "
                "in a dishwasher.",
                M::Teapot, 0xff2f6db5},
               {"Oak wall clock", 3, "30", "EUR",
                "Round oak clock with brass hands, keeps good time. Swaps for a small rug "
                "welcome.",
                M::Clock, 0xff8a5a2b}}});
    // Neighbouring literals without a comma are joined into one text, which is how the long
    // descriptions are wrapped. The space before a closing quote therefore matters, and a comma
    // lost between two chat lines would silently turn them into one.
    c.append({"Odrin",
              "Odrin",
              "Vasek",
              "odrin@example.org",
              "",
              "Dublin",
              "Ireland",
              kMeeting,
              kMeetingEntry,
              {"Finished another box of paperbacks. Who wants the next one?",
               "It's raining in Dublin, as promised.",
               "Does anyone know a good way to clean an old camera lens?"},
              "Hi %1, Odrin here. Happy to chat about books or cameras any time.",
              {{"Box of 40 paperback novels", 1, "25", "EUR",
                "Science fiction and detective stories, mostly from the seventies. Some spines "
                "are creased, all pages there.",
                M::Books, 0xffb5452f},
               {"Wanted: a film camera", 0, "60", "EUR",
                "Looking for a working 35 mm film camera with a standard lens. Tell me what you "
                "have.",
                M::Camera, 0xff3c3c46}}});
    // The number of chat lines varies: the two profiles above have three, this one and those after
    // it have two. Code that walks them has to use the list's size.
    c.append({"Tessaly",
              "Tessaly",
              "Brunn",
              "tessaly@example.org",
              "",
              "Utrecht",
              "Netherlands",
              kMeeting,
              kMeetingEntry,
              {"My ferns had babies again. Free to a good home (almost).",
               "Hello from Utrecht! Anybody swapping lamps today?"},
              "Hello %1! Nice of you to write. The ferns are healthy and love a shady window.",
              {{"Fern in a clay pot", 1, "8", "EUR",
                "A sturdy young fern in a hand-thrown clay pot, about 40 cm tall.", M::Plant,
                0xff3f8f4a},
               {"Brass reading lamp", 2, "20", "EUR",
                "Adjustable brass lamp with a green shade. I would also swap it for a bookcase.",
                M::Lamp, 0xffc99a2e}}});
    // Price and currency are separate texts in each item, so the amount carries no sign or unit of
    // its own. A code such as NZD is in the form currencyIndex compares, letter for letter.
    c.append(
        {"Keoni",
         "Keoni",
         "Marsh",
         "keoni@example.org",
         "",
         "Auckland",
         "New Zealand",
         kMeeting,
         kMeetingEntry,
         {"Kia ora from Auckland! Late night here.",
          "Just restrung the ukulele, it sounds like sunshine."},
         "Kia ora %1! Keoni here. Ask me anything about the ukulele.",
         {{"Ukulele with spruce top", 1, "60", "NZD",
           "Concert ukulele, spruce top, new strings, soft case included.", M::Guitar, 0xffd07a2a},
          {"Wind-up desk clock", 3, "35", "NZD",
           "Small brass desk clock with a loud tick and a louder alarm.", M::Clock, 0xff6d4c8f}}});

    // The furniture group starts here with three profiles, after four in the meeting place.
    c.append({"Ilse",
              "Ilse",
              "Fenwick",
              "ilse@example.org",
              "",
              "Leeds",
              "United Kingdom",
              kHome,
              kFurniture,
              {"Four beech chairs looking for a new dining room.",
               "Does anyone here restore furniture? I could use some advice on varnish."},
              "Hello %1, Ilse here. The chairs come as a set of four, all sturdy.",
              {{"Four beech dining chairs", 1, "80", "GBP",
                "A set of four beech chairs with woven seats. Light wear, very sturdy.", M::Chair,
                0xffa8753f},
               {"Standing lamp with linen shade", 1, "25", "GBP",
                "Tall standing lamp with a linen shade and a foot switch.", M::Lamp, 0xffd8c49a}}});
    c.append({"Dario",
              "Dario",
              "Pellegrin",
              "dario@example.org",
              "",
              "Porto",
              "Portugal",
              kHome,
              kFurniture,
              {"Walnut rocking chair, rocks like a boat on the Douro.",
               "Bom dia! Moving house soon, so everything must go."},
              "Ola %1! Dario here. Everything can be picked up in Porto, or we can talk about "
              "shipping.",
              {{"Walnut rocking chair", 1, "120", "EUR",
                "Solid walnut rocking chair, hand-finished, with a cushion.", M::Chair, 0xff5e3a1e},
               {"Five-shelf bookcase", 3, "40", "EUR",
                "Pine bookcase with five shelves, 180 cm tall. Swaps for a desk welcome.", M::Books,
                0xff9c6b3c}}});
    c.append({"Wren",
              "Wren",
              "Calloway",
              "wren@example.org",
              "",
              "Halifax",
              "Canada",
              kHome,
              kFurniture,
              {"Still hunting for a kitchen table that seats six.",
               "The lemon tree gave us three lemons this year. A record!"},
              "Hi %1! Wren here. If you have a kitchen table, I'm all ears.",
              {{"Wanted: kitchen table for six", 0, "150", "CAD",
                "Looking for a solid wooden kitchen table that seats six.", M::Table, 0xff7b5b3a},
               {"Potted lemon tree", 1, "30", "CAD",
                "Three-year-old lemon tree in a large pot. It flowers twice a year.", M::Plant,
                0xff8fb339}}});

    // Three profiles share the bicycle entry. A Motif may repeat within a profile, as in the next
    // two, where both items use Bicycle and differ in the colour value after it.
    c.append({"Rafe",
              "Rafe",
              "Adeyemi",
              "rafe@example.org",
              "",
              "Melbourne",
              "Australia",
              kTransport,
              kBicycle,
              {"Rode 80 km along the bay this morning. Legs say hello.",
               "Anyone need a good set of bicycle lights before winter?"},
              "G'day %1! Rafe here. The touring bike has new tyres and is ready to go.",
              {{"Touring bicycle, 56 cm frame", 1, "350", "AUD",
                "Steel touring bike with racks front and back, 24 gears, new tyres.", M::Bicycle,
                0xff2e7d9a},
               {"Bicycle light set", 1, "25", "AUD",
                "Front and rear lights, rechargeable, with mounts.", M::Lamp, 0xffe0b030}}});
    c.append({"Saskia",
              "Saskia",
              "Thorne",
              "saskia@example.org",
              "",
              "Groningen",
              "Netherlands",
              kTransport,
              kBicycle,
              {"City bike with a basket, perfect for the market.",
               "Who has a child seat to swap? Ours has grown out of the old one."},
              "Hoi %1! Saskia here. The city bike is in the shed, come and try it.",
              {{"City bike with basket", 1, "140", "EUR",
                "Upright city bike, three gears, front basket, lock and lights.", M::Bicycle,
                0xffb03a48},
               {"Wanted: bicycle child seat", 2, "30", "EUR",
                "Looking for a rear child seat. I can swap a pair of panniers.", M::Bicycle,
                0xff4d8a6f}}});
    c.append(
        {"Tomas",
         "Tomas",
         "Erlig",
         "tomas@example.org",
         "",
         "Vancouver",
         "Canada",
         kTransport,
         kBicycle,
         {"Trails are muddy, bikes are happy.",
          "Looking for a tandem. Yes, really. My brother insists."},
         "Hey %1, Tomas here. The mountain bike was serviced last month.",
         {{"Mountain bike, 21 gears", 1, "280", "CAD",
           "Aluminium frame, front suspension, 21 gears, serviced last month.", M::Bicycle,
           0xff3a5fb0},
          {"Wanted: tandem bicycle", 0, "400", "CAD",
           "Looking for a tandem in good shape for two tall riders.", M::Bicycle, 0xff9a4fb0}}});

    // The last group, music, has two profiles. This one pairs Chile with USD: the currency is set
    // for each item and is not derived from the country.
    c.append({"Juno",
              "Juno",
              "Alvarado",
              "juno@example.org",
              "",
              "Santiago",
              "Chile",
              kHobbies,
              kMusic,
              {"Practising scales again. The neighbours are very patient.",
               "Anyone here play in a band? I'm looking for a duet partner."},
              "Hola %1! Juno here. The guitar has a lovely warm sound, come and hear it.",
              {{"Classical guitar with case", 1, "150", "USD",
                "Cedar top classical guitar with a hard case and a spare set of strings.",
                M::Guitar, 0xffb8612c},
               {"Sheet music collection", 3, "20", "USD",
                "About sixty pieces for guitar and piano, some with notes in the margins.",
                M::Books, 0xff5a6d8c}}});
    // The country text includes the state. countryIndex compares the whole text, so "USA" alone
    // would not find a row named "USA - Oregon".
    c.append(
        {"Hollis",
         "Hollis",
         "Crane",
         "hollis@example.org",
         "",
         "Portland",
         "USA - Oregon",
         kHobbies,
         kMusic,
         {"New strings on the mandolin, and a blister to show for it.",
          "Metronome for sale, it keeps better time than I do."},
         "Hi %1, Hollis here. Ask away about the mandolin.",
         {{"Mandolin, sunburst finish", 1, "220", "USD",
           "A-style mandolin with a sunburst finish and a gig bag.", M::Guitar, 0xff9b3b1f},
          {"Wind-up metronome", 1, "15", "USD",
           "Classic pyramid metronome, wind-up, no batteries needed.", M::Clock, 0xff2f4f4f}}});
    return c;
}

} // namespace

// The list is built on the first call and not at program load, so the text constants above are
// ready by the time main runs and asks for it. C++ guards the initialisation of a local static, so
// threads that call at the same moment still get one list. The reference stays valid until the
// program's statics are destroyed, and callers can keep it without copying.
const QList<DemoProfile>& demoCast()
{
    static const QList<DemoProfile> cast = makeCast();
    return cast;
}

// Finds the row where both the entry and its root match and returns the ID of that row, not its
// ordinal: a match at ordinal 5 returns func32_Get_OrdToID(5). The first match wins, and -1 means
// that no row matched.
int categoryId(const QString& root, const QString& entry)
{
    const int count = func32_Get_CatNum();
    // Ordinals run from 1 to count - 1, so a count of 4 looks at 1, 2 and 3. Ordinal 0 is never
    // considered, and a count of 0 or 1 goes straight to -1.
    for (int ordinal = 1; ordinal < count; ++ordinal) {
        // The root is fetched only for rows whose entry name already matches. Testing it too
        // passes over an entry of the same name under another root.
        if (QLatin1String(func32_Get_CatName(ordinal)) == entry &&
            QLatin1String(func32_Get_RootNameByCatName(ordinal)) == root)
            return func32_Get_OrdToID(ordinal);
    }
    return -1;
}

// Returns the row number itself, with no translation to an ID as in categoryId.
int countryIndex(const QString& name)
{
    const int count = func32_Get_CountrNameNum();
    // This search starts at row 0, unlike the other two. A result of 0 is therefore a real
    // country, and callers must compare with -1 and not treat 0 as a failure.
    for (int i = 0; i < count; ++i)
        if (QLatin1String(func32_Get_CountrName(i)) == name)
            return i;
    return -1;
}

// Finds a currency by its code, such as "EUR". The comparison is case-sensitive, so "eur" would
// not match that row.
int currencyIndex(const QString& code)
{
    const int count = func32_Get_MoneyNameNum();
    // Row 0 is skipped, so a found currency is always 1 or higher. A code that stands only in row
    // 0 gives -1.
    for (int i = 1; i < count; ++i)
        if (QLatin1String(func32_Get_MoneyName(i)) == code)
            return i;
    return -1;
}

} // namespace tvs::demo
