// The test run's shared PostgreSQL server: "start POINTER" makes and starts it and names its
// folder in the file POINTER; "stop POINTER" stops it and removes its folder.
#include "PostgresServer.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 || (std::strcmp(argv[1], "start") != 0 && std::strcmp(argv[1], "stop") != 0)) {
        std::fputs("usage: tvpg_fixture start|stop POINTER-FILE\n", stderr);
        return 2;
    }
    const QString pointer = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "stop") == 0) {
        tvtest::PostgresServer::stopShared(pointer);
        return 0;
    }
    QString error;
    if (!tvtest::PostgresServer::startShared(pointer, &error)) {
        std::fprintf(stderr, "tvpg_fixture: %s\n", qPrintable(error));
        return 1;
    }
    std::puts("PostgreSQL test server up");
    return 0;
}
