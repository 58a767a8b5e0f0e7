/*
 * Maps numeric help topics to fixed texts and attaches them to widgets as What's This help.
 * setHelpTopic fetches the text through helpText once, when the widget is set up, and Qt shows it
 * on request. A number without a text of its own gets the general description of the editor, so a
 * caller does not get an empty string.
 */
#include "HelpTopics.h"

#include <QWidget>

namespace tv::editor
{

// Topics are numbered in steps of five and matched exactly: 170 gives the text for the city list,
// while 171 has no case and ends in the default.
QString helpText(int topic)
{
    switch (topic) {
    case 100:
        return QStringLiteral("Check the countries you want to add to \"My Countries\".");
    case 105:
        return QStringLiteral("The category the product is listed under. Press the button beside "
                              "it to choose another.");
    case 110:
        return QStringLiteral(
            "Shows the categories. Double-click an entry to file the product under it.");
    case 115:
        return QStringLiteral(
            "All categories that products may be filed under. Double-click an entry to choose it.");
    case 120:
        return QStringLiteral("Opens the web site in your web browser.");
    case 125:
        return QStringLiteral("Where the product is: a city of your locations list.");
    case 130:
        return QStringLiteral(
            "What you want to do with the product: buy, sell, buy or swap, sell or swap.");
    case 135:
        return QStringLiteral("Opens \"My Locations\" to choose the product's city.");
    case 140:
        return QStringLiteral(
            "The price, at most 12 characters. Leave it empty when there is none.");
    case 145:
        return QStringLiteral("The product's name, at most 100 characters. It is mandatory and "
                              "must be unique within its category.");
    case 150:
        // The figures in these texts, such as 20 products here or 100 characters for a name, are
        // plain words in the string. Nothing ties them to the limits in force, so a changed limit
        // needs its text changed by hand.
        return QStringLiteral("Advertised products are published on Tovera when you synchronize. "
                              "At most 20 products can be advertised.");
    case 155:
        return QStringLiteral("A web site about the product, for example www.example.com.");
    case 160:
        return QStringLiteral(
            "Fill in the product's details, then compose its page on the \"Page\" tab.");
    case 165:
        return QStringLiteral("Tovera Product List Editor: keep your products, their pages and "
                              "locations, and synchronize them with Tovera.");
    case 170:
        return QStringLiteral("The cities of the selected country. Double-click a city to pick it; "
                              "right-click for more.");
    case 175:
        return QStringLiteral("Your countries. Right-click to add or delete one.");
    case 180:
        return QStringLiteral("Takes the selected city as the product's location.");
    case 185:
        return QStringLiteral("The e-mail address shown on the page, at most 50 characters.");
    case 190:
        return QStringLiteral("Takes the e-mail address from your ID card.");
    case 195:
        return QStringLiteral("Detaches the page from the product; you may also delete its file.");
    case 200:
        return QStringLiteral("Removes the picture from the page.");
    case 205:
        return QStringLiteral("Saves the page under a new name in the www folder.");
    case 210:
        return QStringLiteral("Saves the page under its name.");
    case 215:
        return QStringLiteral("Loads an existing product page into the product.");
    case 220:
        return QStringLiteral("Chooses a picture (jpg or gif) for the page. Files from other "
                              "folders are copied into the www folder.");
    case 225:
        return QStringLiteral("The page's text, at most 2048 characters. Line breaks are kept.");
    case 230:
        return QStringLiteral("The page's title, at most 255 characters.");
    case 235:
        return QStringLiteral(
            "The currency of the price. Point at a code in the open list to see its full name.");
    // Calls itself once with 165, the general text. That case must stay in the switch: without it,
    // the call would land here again and recurse without end.
    default:
        return helpText(165);
    }
}

// Replaces any What's This text the widget had. The widget keeps the string, not the topic number,
// so another topic needs another call.
void setHelpTopic(QWidget* widget, int topic)
{
    widget->setWhatsThis(helpText(topic));
}

} // namespace tv::editor
