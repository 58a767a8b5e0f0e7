// Tv_Editor: the user's product list, its pages and locations. Takes no command line.
#include "EditorStart.h"

#include "tv/Display.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!tv::requireDisplay("Tv_Editor"))
        return 1;
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tv_Editor"));
    int code = 0;
    tv::editor::runEditor(&code);
    return code;
}
