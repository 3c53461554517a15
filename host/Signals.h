// The process-wide state of telmur-import that its signal handlers act on: the temporary files
// to remove, a standard output to cut back, and the child processes to pass a signal on to.
#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>

namespace telmur_import {

// Prepares the process: standard input, output and error that are closed are held by a
// descriptor that fails every use (so that no file opened later takes their number); SIGINT,
// SIGTERM, SIGHUP and SIGPIPE (those not ignored) remove every registered temporary file, cut
// standard output back and stop the child processes before the program ends by the signal as
// it would have; SIGXFSZ is ignored, so that a file past the size limit of the process (ulimit
// -f) fails its write like a full disk. Call once, first thing in main.
void prepareProcess();

// The file mode creation mask the process started with.
mode_t startingUmask();

// True when standard error is a terminal.
bool stderrIsTerminal();

// Holds off SIGINT, SIGTERM, SIGHUP and SIGPIPE for its lifetime (they are delivered when it
// ends), so that a file or folder made for the run and its registration below happen together:
// a signal between the two would leave the file behind.
class StopSignalsBlocked {
public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

private:
    sigset_t m_old;
};

// Registers a path that the signal handlers remove (a temporary file), however many there are;
// answers its slot. forgetOnSignal(slot) takes it off without removing the file; -1 is no slot.
int removeOnSignal(const std::string& path);
void forgetOnSignal(int slot);
// The same for a folder that the run made for its outputs: the handlers remove it, after the
// files, when it is empty (the last registered first).
int removeFolderOnSignal(const std::string& path);

// A regular file written in place through the descriptor fd (standard output to a file) held
// `size` bytes before this run wrote into it: the signal handlers cut it back to that. Answers
// a slot for forgetCutBack, -1 when all of the few there are are taken.
int cutBackOnSignal(int fd, off_t size);
void forgetCutBack(int slot);

// Registers a child process that the signal handlers pass the signal on to; forgetChild takes
// it off again.
void stopOnSignal(pid_t pid);
void forgetChild(pid_t pid);

} // namespace telmur_import
