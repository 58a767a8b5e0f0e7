/* Tv_Ftp: a small blocking FTP client and, on top of it, the offline message store.
 *
 * Every call runs to completion on the caller's thread (call it from a worker thread, never
 * from a window's thread). The library keeps one FTP connection per process; its calls are
 * serialised by a lock, and a connection is used on the thread that opened it.
 *
 * Progress: every function that takes a `TvProgress*` reports each step as a one-line text
 * that replaces the previous one (commands sent, reply lines, byte counts, errors). Pass null
 * to see nothing. `show` is called on the calling thread while the call runs; the texts are
 * zero-terminated and only valid during the callback.
 *
 * Sockets are library-owned handles (`TvSocket`); TV_INVALID_SOCKET means none.
 * Results follow the reply classes: the saved reply code itself when it is 550, else the code
 * divided by 100 (1 preliminary, 2 done, 3 more needed, 4 and 5 failure), 0 when there is no
 * code, -1 when the reply could not be read.
 *
 * Local files are read from and written to the install root's Message folder; names that are
 * not plain file names (a separator, "..", ":", a control character) are refused there. The
 * offline-message calls keep their transient files ("Me.tvm", the listing, files being
 * received) under working names of their own ("*.work"), so calls from several programs at
 * once never overwrite each other's.
 * The FTP port is [Ports] Ftp of <install root>/Data/Service.ini (21 by default); outgoing
 * sockets use its [Net] BindAddress when set.
 *
 * Time-outs: each wait for reply bytes, for the data connection, for a connect and for data
 * to move ends after 20 seconds without progress ("Timer has Expired\n"). Test setting: the
 * environment variable TV_FTP_TIMEOUT_MS, read at the start of each wait, replaces the 20000
 * milliseconds. Files are sent in blocks of 512 bytes with a pause of 300 ms after each.
 *
 * Usable from C and C++. */
#ifndef TV_FTP_H
#define TV_FTP_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(TV_FTP_BUILDING)
#define TV_FTP_API __declspec(dllexport)
#else
#define TV_FTP_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define TV_FTP_API __attribute__((visibility("default")))
#else
#define TV_FTP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Where progress texts go: show(context, text). */
typedef struct TvProgress {
    void (*show)(void* context, const char* text);
    void* context;
} TvProgress;

typedef intptr_t TvSocket;
#define TV_INVALID_SOCKET ((TvSocket)-1)

/* ---- Offline messages (the functions the programs of the suite call) ---- */

/* Stores the voice and text files (names in the Message folder, each may be empty; binary)
 * in the recipient's folder, creating the folder when missing, then sets its waiting flag
 * "Me.tvm" to "1". 1 when the folder was reached, 0 when the login or the folder failed. */
TV_FTP_API int func32_SendOffLineMessage(TvProgress* window, const char* host, const char* user,
                                         const char* password, const char* folder,
                                         const char* voiceFile, const char* textFile);
/* The same, each file sent from a local file of the caller's own (voiceLocal, textLocal, in
 * the Message folder) under the name it takes on the host (voiceName, textName; an empty or
 * null name takes the local one). A program that records or types several messages at once
 * keeps each in a working file of its own this way. */
TV_FTP_API int func32_SendOffLineMessageAs(TvProgress* window, const char* host, const char* user,
                                           const char* password, const char* folder,
                                           const char* voiceLocal, const char* voiceName,
                                           const char* textLocal, const char* textName);
/* Collects every plain file of the own folder whose name contains `match1` (then `match2`)
 * into the Message folder, writes "Message.tvm" ("Yes", then ":" and the name per file
 * collected), then deletes each one received whole on the host and, when every file listed
 * arrived whole, sets the waiting flag to "0". A file that did not arrive whole stays on the
 * host and does not replace a local file of the same name. A matching file that cannot be a
 * message of the suite (a name of other characters than ASCII letters, digits, "-" and ".",
 * longer than 98 characters, or larger than the largest voice or text message) is not
 * fetched, stays on the host and does not keep the flag up: "Message.tvm" names it once on a
 * line of "!" and the name (cut to 98 characters), which list readers skip. 0 when the
 * listing failed or "Message.tvm" could not be written; 1 otherwise (also when the login or
 * the folder failed, then nothing is written). */
TV_FTP_API int func32_GetOffLineMessage(TvProgress* window, const char* host, const char* user,
                                        const char* password, const char* folder,
                                        const char* match1, const char* match2);
/* 1 when the folder's waiting flag "Me.tvm" is "1", else 0. */
TV_FTP_API int func32_ChakOffLineMessage(TvProgress* window, const char* host, const char* user,
                                         const char* password, const char* folder);
/* Fetches the folder's "Pron.tvr" and moves it to the Www folder unless one exists there
 * (then the fetched copy stays in the Message folder). Always 0. */
TV_FTP_API int func32_GetOffLinePron(TvProgress* window, const char* host, const char* user,
                                     const char* password, const char* folder);

/* ---- The FTP client ---- */

/* Nothing to start on this platform: 1. */
TV_FTP_API int func32_Internet_Init(TvProgress* window);
TV_FTP_API void func32_Internet_Destroy(TvProgress* window);

/* Connects to the host stored by the last offline-message call and logs in with its user and
 * password: 1 when a new connection is logged in (1 too when one exists), else 0. Clears the
 * busy flag. */
TV_FTP_API int connect_fx(TvProgress* window);
/* Connect and log in (the stored user, password and account): the control socket or
 * TV_INVALID_SOCKET. DoConnect is DoConnect2 with the retry count 0. */
TV_FTP_API TvSocket DoConnect(TvProgress* window, const char* host);
TV_FTP_API TvSocket DoConnect2(TvProgress* window, const char* host);
/* connectsock with protocol "tcp". */
TV_FTP_API TvSocket connectTCP(TvProgress* window, const char* host, const char* service);
/* A connected socket: service "ftp" (any case) or a port number; protocol "tcp" or "udp". */
TV_FTP_API TvSocket connectsock(TvProgress* window, const char* host, const char* service,
                                const char* protocol);
/* Ends the connection (QUIT on the control connection): 0. */
TV_FTP_API int close_fx(TvProgress* window);
/* Cancels a wait in progress and closes the socket: TV_INVALID_SOCKET once closed, else the
 * socket (a socket of another thread is not closed). */
TV_FTP_API TvSocket DoClose(TvProgress* window, TvSocket socket);

/* Formats a command (printf style, at most 1023 characters, no line breaks) and sends it:
 * its reply class (command) or the three-digit reply code (qcommand); 0 when not sent. */
TV_FTP_API int command(TvProgress* window, TvSocket ctrl, const char* format, ...);
TV_FTP_API int qcommand(TvProgress* window, TvSocket ctrl, const char* format, ...);
/* Shows the command ("PASS " as "PTVR ...", "PORT" as "PMPZ ..."), sends it and reads the
 * whole reply: its class; 0 when not connected or not sent. */
TV_FTP_API int getreply(TvProgress* window, TvSocket ctrl, const char* text);
/* Sends the text and CR LF: bytes sent, or -1 (also while a call is in progress, or for a
 * text holding a line break). */
TV_FTP_API int SendPacket(TvSocket socket, const char* text);
/* Sends `length` bytes in pieces of at most 1024: bytes sent, or -1. */
TV_FTP_API int sendstr(TvSocket socket, const char* data, int length);
/* Reads one reply line: its code; 421 after a time-out within the line; -1 when nothing could
 * be read (time-out, closed connection, error); 0 for an invalid socket. */
TV_FTP_API int ReadLine(TvProgress* window, TvSocket ctrl);
/* Reads a whole (multi-line) reply: its class, -1 when it could not be read. */
TV_FTP_API int ReadDisplayLine(TvProgress* window, TvSocket ctrl);

/* CWD (XCWD after 500): reply class. remote_cwd_fx: 1 when CWD on the library's control
 * connection gave class 2, else 0. */
TV_FTP_API int DoCWD(TvProgress* window, TvSocket ctrl, const char* folder);
TV_FTP_API int remote_cwd_fx(TvProgress* window, const char* folder);
/* PWD (XPWD after 500): reply class. */
TV_FTP_API int DoPWD(TvProgress* window, TvSocket ctrl);
/* DELE: reply class. */
TV_FTP_API int DoDELE(TvProgress* window, TvSocket ctrl, const char* name);
/* MKD (XMKD after 500) on the library's control connection: 0 when the server answered 550,
 * else 1. */
TV_FTP_API int func32_MakeDir2(TvProgress* window, const char* folder);
/* The listing command's output into the local file "Vjunk" in ASCII: RetrieveFile's result. */
TV_FTP_API int DoDirList(TvProgress* window, TvSocket ctrl, const char* listCommand);

/* Listens on the control connection's local address and sends PORT: the listening socket or
 * TV_INVALID_SOCKET. */
TV_FTP_API TvSocket GetFTPListenSocket(TvProgress* window, TvSocket ctrl);
/* Sends TYPE when `type` ('A', 'I', 'L') differs from the connection's type (the first
 * transfer of a connection always sends it), then the command (e.g. "RETR name", "LIST"),
 * and receives the data into the local file: the class of the final reply; 0 or -1 when
 * the transfer did not run. `unused` is ignored. */
TV_FTP_API int RetrieveFile(TvProgress* window, TvSocket ctrl, const char* commandText,
                            const char* localName, const char* unused, char type);
/* Receives the data connection into the local file: 1 when data came or the transfer ended
 * cleanly, 0 on failure. */
TV_FTP_API int ReadMass(TvProgress* window, TvSocket data, const char* localName,
                        const char* unused, int binary);
/* As RetrieveFile, sending the local file (e.g. "STOR name"). A local file that cannot be
 * opened shows "Failed to Open File" and sends nothing: 0. */
TV_FTP_API int SendFile(TvProgress* window, TvSocket ctrl, const char* commandText,
                        const char* localName, char type);
/* Sends the local file in 512-byte blocks with a pause after each: 1 when sent, else 0. */
TV_FTP_API int SendMass(TvProgress* window, TvSocket data, const char* localName, int binary);
/* RETR `name` into the local file of the same name, binary. */
TV_FTP_API void login_retrieve(TvProgress* window, const char* name);
/* STOR from the local file under the same name: 1 when the final reply class is 2. */
TV_FTP_API int login_send(TvProgress* window, const char* localName, char type);
/* The file name of a listing line: trailing blanks cut off (in place), the text after the
 * last blank (or tab). */
TV_FTP_API char* FindName(char* line);
/* Reads one reply (the answer to an abort): 0. */
TV_FTP_API int waitfor550(TvProgress* window, TvSocket ctrl);

/* The time-out: shows "Timer has Expired\n" and cancels the wait in progress, from any
 * thread (message and time are ignored; timer 10 is the reply time-out). */
TV_FTP_API void mytimerproc(TvProgress* window, unsigned int message, uintptr_t timerId,
                            unsigned long time);
TV_FTP_API void myaborttimerproc(TvProgress* window, unsigned int message, uintptr_t timerId,
                                 unsigned long time);
/* The busy byte, readable and writable from any thread. */
TV_FTP_API void set_busy(unsigned char busy);
TV_FTP_API unsigned char check_busy(void);

#ifdef __cplusplus
}
#endif

#endif /* TV_FTP_H */
