// One output file of telmur-import, never left half written: a regular file is written to a
// temporary file beside it and renamed over it only when the whole run succeeded; a device, a
// pipe or a socket is written in place, only then.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace telmur_import {

// The bytes that all the outputs of one run may write together (one budget per run).
class OutputBudget {
public:
    // 0: no limit.
    explicit OutputBudget(std::uint64_t limit) : m_limit(limit) {}
    // Counts bytes about to be written; false (and from then on) when they pass the limit.
    bool take(std::uint64_t bytes);
    // Marks the budget as passed (the JSON refused content at its own limit).
    void exceed() { m_exceeded = true; }
    bool exceeded() const { return m_exceeded; }
    std::uint64_t limit() const { return m_limit; }
    // What is left; UINT64_MAX without a limit.
    std::uint64_t remaining() const;

private:
    std::uint64_t m_limit;
    std::uint64_t m_used = 0;
    bool m_exceeded = false;
};

// Where a name given for an output leads: a descriptor already open (standard output, and
// /dev/stdout, /dev/fd/N or /proc/self/fd/N, which name one), or a path with every symbolic
// link followed, a dangling one too (the file is made where it points).
struct OutputTarget {
    int descriptor = -1; // >= 0 for a descriptor
    std::string path;    // otherwise, the path to write
    int error = 0;       // errno when the name cannot be followed (a loop of links)
};
OutputTarget resolveOutputName(const std::string& name);

// One output: a file, or standard output for "-" or no name. What the target is when it is
// opened decides how it is written: a regular file named by its path is replaced by rename
// (wherever it lives); a regular file reached through a descriptor (standard output to a file,
// /dev/fd/N) is written where the descriptor stands and cut back on failure; anything else (a
// terminal, a pipe, a device, a socket) is written in place when the run installs its outputs,
// from what was kept until then. The first failed write ends the writing: later writes do
// nothing, and the failure keeps its reason. A broken pipe ends the program quietly (by
// SIGPIPE, or as a failure without message when SIGPIPE is ignored).
class OutputFile {
public:
    // budget, when given, counts every byte that write() takes.
    explicit OutputFile(std::string name, OutputBudget* budget = nullptr);
    // Discards the output unless it was installed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the temporary file, or the target itself; false with the reason kept.
    bool open();
    bool isOpen() const { return m_open; }
    // True once open when what is written goes out now and can be taken back: to a temporary
    // file, or to a regular file through a descriptor.
    bool canStream() const { return m_open && m_mode != Mode::Held; }
    // The stream that canStream() outputs are written through (null for the others).
    std::FILE* stream() const { return m_mode == Mode::Held ? nullptr : m_stream; }
    // Writes (or, for an output written at install, keeps) text; false once anything failed,
    // the budget included.
    bool write(std::string_view text);
    // Called at install, after what write() kept, for an output written at install: writes
    // what was built whole in memory rather than kept as text (the JSON to a pipe).
    void setLateWriter(std::function<bool(std::FILE*)> writer) { m_late = std::move(writer); }
    // Marks the output as the one of `input` (its absolute path): it is not replaced where it
    // was written from another input (kept in the file's extended attributes, where the file
    // system has them).
    void claimFor(std::string input) { m_claim = std::move(input); }

    // For a temporary file: flushes what is buffered and asks the disk to start writing out
    // what was not handed to it yet, without waiting, so that syncing several files one after
    // another waits about once; a failure shows at complete().
    void startWriteOut();
    // Flushes and syncs what was written and closes a temporary file; false with the reason.
    bool complete();
    // False when the target holds the output of another input than the claim's (the other
    // one in `other`); true when it may be replaced.
    bool mayReplace(std::string& other) const;
    // Renames the temporary file into place, or writes what was kept to the target; false with
    // the reason (or, for a claim, the other input in `other`).
    bool install(std::string& other);
    bool writesInPlace() const { return m_mode == Mode::Held; }
    bool isClaimed() const { return !m_claim.empty(); }
    // Closes and removes the temporary file, writing out nothing still buffered; the old file
    // stays as it was. A regular file reached through a descriptor is cut back to where it was.
    void discard();

    bool toStandardOutput() const { return m_standardOutput; }
    const std::string& name() const { return m_name; }
    // The output as messages name it: 'NAME', or "standard output".
    std::string displayName() const;
    // "cannot write 'NAME': REASON", empty when nothing failed (or only the budget).
    std::string failure() const;
    // True when the failure was a broken pipe, which is not reported.
    bool brokenPipe() const;
    // True when the budget stopped the writing.
    bool overBudget() const { return m_overBudget; }

    // What the stream's writes have done; used by the stream's own functions.
    struct Sink {
        int fd = -1;
        int firstError = 0; // errno of the first failed write, 0 while none failed
        // A file that will be synced: what was written is handed to the disk as the writing
        // goes on, from `handedOver` on (the bytes before it were).
        bool writeBehind = false;
        long long written = 0;
        long long handedOver = 0;
    };

private:
    enum class Mode {
        Replaced, // a temporary file renamed over the target
        TakeBack, // a regular file through a descriptor: written in place, cut back on failure
        Held,     // anything else: kept, and written in place at install
    };

    bool fail(int error);
    int error() const;
    bool openStream();
    bool openDescriptor(int descriptor);

    std::string m_name;      // as given
    std::string m_target;    // the path finally written, when not a descriptor
    std::string m_temporary; // the temporary file, while it exists
    OutputBudget* m_budget;  // not owned; may be null
    Mode m_mode = Mode::Replaced;
    int m_slot = -1;             // signal-handler registration of the temporary file
    long long m_takeBackAt = -1; // TakeBack: the size to cut back to
    int m_cutSlot = -1;          // TakeBack: signal-handler registration of the cut
    bool m_standardOutput = false;
    bool m_open = false;
    bool m_installed = false;
    bool m_overBudget = false;
    std::string m_held; // Held: what write() kept
    std::function<bool(std::FILE*)> m_late;
    std::string m_claim;
    Sink m_sink;
    std::FILE* m_stream = nullptr; // owned, over m_sink
    int m_error = 0;               // errno of the first failure
};

} // namespace telmur_import
