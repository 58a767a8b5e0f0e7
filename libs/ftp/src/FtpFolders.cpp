// The blocking client's folder commands: change, show and make folders, delete a file, and
// list a folder into a file.

#include "FtpWaits.h"

using namespace tvftp;

extern "C" {

int DoCWD(TvProgress* w, TvSocket ctrl, const char* folder)
{
    Lock l(state().lock);
    int r = commandf(w, ctrl, "CWD %s", folder ? folder : "");
    if (r == 5 && state().savedCode == 500)
        r = commandf(w, ctrl, "XCWD %s", folder ? folder : "");
    return r;
}

int remote_cwd_fx(TvProgress* w, const char* folder)
{
    Lock l(state().lock);
    return DoCWD(w, state().ctrl, folder) == 2 ? 1 : 0;
}

int DoPWD(TvProgress* w, TvSocket ctrl)
{
    Lock l(state().lock);
    int r = commandf(w, ctrl, "PWD");
    if (r == 5 && state().savedCode == 500)
        r = commandf(w, ctrl, "XPWD");
    return r;
}

int DoDELE(TvProgress* w, TvSocket ctrl, const char* name)
{
    return command(w, ctrl, "DELE %s", name ? name : "");
}

int func32_MakeDir2(TvProgress* w, const char* folder)
{
    auto& st = state();
    Lock l(st.lock);
    const int r = commandf(w, st.ctrl, "MKD %s", folder ? folder : "");
    if (r == 5 && st.savedCode == 500)
        commandf(w, st.ctrl, "XMKD %s", folder ? folder : "");
    return st.savedCode == 550 ? 0 : 1;
}

int DoDirList(TvProgress* w, TvSocket ctrl, const char* listCommand)
{
    return RetrieveFile(w, ctrl, listCommand, "Vjunk", "", 'A');
}

} // extern "C"
