// Tv_Graph2: visitor statistics of the product pages ("H"), started by the main client's
// visitors window. One window per user.
#include "Graph2Window.h"
#include "GraphProgram.h"

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Graph2", [](tv::Program& program) {
        return tv::graphs::runGraph<tv::graphs::Graph2Window>(
            program, tv::graphs::graph2Start(program.commandLine()));
    });
}
