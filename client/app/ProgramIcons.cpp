#include "ProgramIcons.h"

// Q_INIT_RESOURCE works only outside every namespace (the anonymous one included).
// The resources are linked in from a static library: naming them here keeps them in.
static void registerIcons()
{
    static const bool once = [] {
        Q_INIT_RESOURCE(tvicons_main);
        return true;
    }();
    (void)once;
}

namespace tv::client
{

QIcon buyIcon()
{
    registerIcons();
    return QIcon(QStringLiteral(":/icons/MYbuy.png"));
}

QIcon chatIcon()
{
    registerIcons();
    return QIcon(QStringLiteral(":/icons/MYchat.png"));
}

} // namespace tv::client
