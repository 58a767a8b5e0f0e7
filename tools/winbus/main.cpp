// tv-winbus: drives any window of the suite from a script, the way the suite's programs do.
//
//   tv-winbus find CLASS              exit 0 when the window answers, 1 when it does not
//   tv-winbus post CLASS ID           WM_COMMAND ID
//   tv-winbus settext CLASS CONTROL TEXT
//   tv-winbus addstring CLASS CONTROL TEXT
//   tv-winbus close CLASS
//   tv-winbus destroy CLASS
//   tv-winbus wait CLASS MS           waits until the window answers, at most MS ms
//   tv-winbus visible CLASS           prints "visible" or "hidden"
//
// Every command takes --title T to address the window of that class with that title.
// Exit codes: 0 done, 1 window not found, 2 usage error.
#include "tv/Winbus.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace
{

constexpr int Done = 0;
constexpr int NotFound = 1;
constexpr int Usage = 2;

int usage(const char* why)
{
    std::fprintf(stderr,
                 "tv-winbus: %s\n"
                 "usage: tv-winbus find|close|destroy|visible CLASS [--title T]\n"
                 "       tv-winbus post CLASS ID [--title T]\n"
                 "       tv-winbus settext|addstring CLASS CONTROL TEXT [--title T]\n"
                 "       tv-winbus wait CLASS MS [--title T]\n",
                 why);
    return Usage;
}

std::optional<int> number(const QString& s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

int run(QStringList args)
{
    QString title;
    QStringList words;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--title") {
            if (i + 1 >= args.size())
                return usage("--title needs a value");
            title = args[++i];
        } else {
            words << args[i];
        }
    }
    if (words.size() < 2)
        return usage("a command and a window class are needed");
    const QString verb = words[0];
    const QString cls = words[1];
    if (cls.isEmpty())
        return usage("empty window class");
    auto want = [&](qsizetype n) { return words.size() == n; };
    auto result = [](bool found) { return found ? Done : NotFound; };

    if (verb == u"find" && want(2))
        return result(tv::winbus::find(cls, title));
    if (verb == u"close" && want(2))
        return result(tv::winbus::postClose(cls, title));
    if (verb == u"destroy" && want(2))
        return result(tv::winbus::postDestroy(cls, title));
    if (verb == u"visible" && want(2)) {
        const std::optional<bool> shown = tv::winbus::isVisible(cls, title);
        if (!shown)
            return NotFound;
        std::printf("%s\n", *shown ? "visible" : "hidden");
        return Done;
    }
    if (verb == u"post" && want(3)) {
        const auto id = number(words[2]);
        if (!id)
            return usage("the command id must be a number");
        return result(tv::winbus::postCommand(cls, *id, title));
    }
    if ((verb == u"settext" || verb == u"addstring") && want(4)) {
        const auto control = number(words[2]);
        if (!control)
            return usage("the control id must be a number");
        if (verb == u"settext")
            return result(tv::winbus::setText(cls, *control, words[3], title));
        return result(tv::winbus::addString(cls, *control, words[3], title));
    }
    if (verb == u"wait" && want(3)) {
        const auto ms = number(words[2]);
        if (!ms || *ms < 0)
            return usage("the wait must be a number of milliseconds");
        return result(tv::winbus::waitForWindow(cls, *ms, title));
    }
    return usage("unknown command or wrong number of arguments");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    return run(args);
}
