// Tv_Graph1: visitor statistics of the ID card log ("Ilist.tvr") or the product list log
// ("Plist.tvr"), started by the main client's visitors window. One window per log.
#include "Graph1Window.h"
#include "GraphProgram.h"

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Graph1", [](tv::Program& program) {
        return tv::graphs::runGraph<tv::graphs::Graph1Window>(
            program, tv::graphs::graph1Start(program.commandLine()));
    });
}
