// Tv_Editor: the user's product list, its pages and locations. Takes no command line.
#include "EditorStart.h"

#include "tv/ProgramFrame.h"

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Editor", [](tv::Program&) {
        int code = 0;
        tv::editor::runEditor(&code); // one editor per user, its endpoint and its commands
        return code;
    });
}
