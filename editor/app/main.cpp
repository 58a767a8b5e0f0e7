// Tv_Editor: the user's product list, its pages and locations. Takes no command line.
#include "EditorStart.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tv_Editor"));
    int code = 0;
    tv::editor::runEditor(&code);
    return code;
}
