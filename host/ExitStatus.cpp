// The one table of telmur-import's exit statuses: their order, the words of --help and those of
// a batch's summary.
#include "ExitStatus.h"

#include <iterator>

namespace telmur_import {

namespace {

// Ties each exit status to its rank, its help line and its batch wording through one table, which
// the functions below read. A row's position carries the rank, while the enum value carries the
// exit number, so the two orders differ. Moving a row therefore changes which status wins in
// worse() but leaves the numbers a caller sees as they are.
struct StatusRow {
    ExitStatus status;
    const char* help;    // the line of --help
    const char* outcome; // a batch's summary: "3 files: 2 imported, 1 did not load"
};

// Best first: the rank of a status is its place here.
constexpr StatusRow s_rows[] = {
    {ExitStatus::Imported, "the file holds a document", "imported"},
    {ExitStatus::NoDocument, "the file loaded, but holds no document", "held no document"},
    {ExitStatus::StrictErrors,
     "with --strict: a diagnostic of severity 3 or more; with --fail-on LEVEL, one of that "
     "level or worse (the output is still written)",
     "failed --strict or --fail-on"},
    {ExitStatus::LoadFailed,
     "the file did not load (it cannot be read, or it is not well-formed XML)", "did not load"},
    {ExitStatus::NotWritten,
     "an output could not be written (its size limit, a missing folder, a full disk)",
     "not written"},
    {ExitStatus::OutOfMemory, "the import ran out of memory (nothing was written)",
     "ran out of memory"},
    {ExitStatus::Abnormal,
     "an import ended abnormally (killed by a signal, or an internal failure)", "ended abnormally"},
    {ExitStatus::Usage, "usage error (nothing is read or written)", "refused"},
};

const StatusRow* rowOf(ExitStatus status) {
    for (const StatusRow& row : s_rows)
        if (row.status == status)
            return &row;
    return nullptr;
}

} // namespace

// The distance of the row from the table's start: LoadFailed has exit number 1 but rank 3. A
// status without a row ranks 8, behind the last row, so it beats every listed one in worse().
int rank(ExitStatus status) {
    const StatusRow* row = rowOf(status);
    return row ? static_cast<int>(row - s_rows) : static_cast<int>(std::size(s_rows));
}

ExitStatus worse(ExitStatus a, ExitStatus b) {
    return rank(b) > rank(a) ? b : a;
}

ExitStatus statusOfCode(int number) {
    for (const StatusRow& row : s_rows)
        if (code(row.status) == number)
            return row.status;
    return ExitStatus::Abnormal;
}

const char* outcomeOf(ExitStatus status) {
    const StatusRow* row = rowOf(status);
    return row ? row->outcome : "ended abnormally";
}

std::string exitStatusHelp() {
    std::string text = "Exit status:\n";
    // Lists by exit number, not by rank, and needs the numbers to run from 0 without gaps. A
    // number without a row would repeat Abnormal's line, so the unchecked rowOf() holds as long as
    // Abnormal keeps its row.
    for (int number = 0; number < static_cast<int>(std::size(s_rows)); ++number)
        text += "  " + std::to_string(number) + "  " + rowOf(statusOfCode(number))->help + "\n";
    text += "  With several files, or several problems, the worst of them:";
    const char* separator = " ";
    // Walking the rows backwards gives "2, 7, 6, 5, 1, 4, 3, 0".
    for (auto it = std::rbegin(s_rows); it != std::rend(s_rows); ++it) {
        text += separator + std::to_string(code(it->status));
        separator = ", ";
    }
    return text + " from worst to best.";
}

} // namespace telmur_import
