#include "ChatIcon.h"

// Q_INIT_RESOURCE works only outside every namespace (the anonymous one included).
// The resource is linked in from a static library: naming it here keeps it in.
static void registerIcon()
{
    static const bool once = [] {
        Q_INIT_RESOURCE(tvicons_chat);
        return true;
    }();
    (void)once;
}

namespace tv::chat
{

QIcon chatIcon()
{
    registerIcon();
    return QIcon(QStringLiteral(":/icons/MYchat.png"));
}

} // namespace tv::chat
