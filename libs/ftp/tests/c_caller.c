/* Proof that the library's header is plain C: compiled as C, linked against Tv_Ftp. */
#include "Tv_Ftp.h"

#include <stdio.h>
#include <string.h>

static void count(void* context, const char* text)
{
    (void)text;
    ++*(int*)context;
}

int main(void)
{
    int shown = 0;
    TvProgress progress;
    char line[] = "-rw-r--r--   1 owner group  12 Jan 01 10:00 Nick-1-2-2024-5.tvt  \r\n";
    progress.show = count;
    progress.context = &shown;

    if (strcmp(FindName(line), "Nick-1-2-2024-5.tvt") != 0) {
        fprintf(stderr, "FindName: %s\n", line);
        return 1;
    }
    set_busy(1);
    if (check_busy() != 1)
        return 2;
    set_busy(0);
    /* Not connected: the command is shown, then "Not connected". */
    if (getreply(&progress, TV_INVALID_SOCKET, "NOOP") != 0 || shown != 2)
        return 3;
    if (SendPacket(TV_INVALID_SOCKET, "NOOP") != -1 || ReadLine(&progress, TV_INVALID_SOCKET) != 0)
        return 4;
    return 0;
}
