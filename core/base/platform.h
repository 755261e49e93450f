#pragma once

#include <QString>

// The few places where the operating system shows through: where the program and its backend
// files lie, process control, the per-user data folder and the browser.
namespace tarvik {

// The folder of the running executable, from its fully resolved path (links resolved), never
// from the working directory.
QString executableDir();
// The asset folder `data/tarvik_assets` beside the executable; the environment variable
// TARVIK_ASSET_DIR takes its place when set (tests, running from a build tree).
QString assetDir();
// The backend files inside a given asset folder.
QString backendLibraryPath(const QString &assetFolder);
QString backendExecutablePath(const QString &assetFolder);

qint64 currentProcessId();
// Asks a process to end (SIGTERM; on Windows it is ended). True when the request was delivered.
bool terminateProcess(qint64 pid);
// The resolved path of a process's executable; empty when unknown or the process is gone.
QString processExecutable(qint64 pid);
bool isProcessRunning(qint64 pid);

// Sets the process's allocator up, from `main` before anything else: blocks of a megabyte and more
// are mapped on their own and go back to the system as soon as they are freed, and free memory at
// the end of a thread's heap goes back at once. The backend library that runs in this process
// builds large answers now and then, and the window's own large blocks (pictures, long lists) go
// back when freed too. (glibc otherwise raises both bounds after the first large block is freed.)
void returnFreedMemoryPromptly();

// Hands the memory the program has freed back to the system a moment from now, once what is being
// torn down is gone: after a list of many thousands of records was dropped. The allocator would
// otherwise keep it for later use, and the window would carry it. Calls close together give one
// hand-back. On the application's thread.
void releaseFreedMemorySoon();

// The per-user application-data folder of this program (created on demand by writers).
QString appDataDir();
// Makes `path` (with its parents) when missing and leaves it readable only by the user: the
// folder the settings and the fallback secret file are written to. False when it cannot be made.
bool makeOwnerOnlyFolder(const QString &path);

// Opens an http or https address in the default browser; false for any other address or when
// nothing could open it.
bool openUrlInBrowser(const QString &url);
// The platform's own opener behind it (the desktop's URL handler; the shell on Windows), given a
// checked, fully encoded web address.
bool openWebPage(const QString &encodedUrl);

} // namespace tarvik
