// The end of one import: the analysis, the model and the data it made are deleted, or, when the
// process ends with the import, left to the system.
#pragma once

#include <memory>

class TELMUR_Data;
class TELMUR_Document;

namespace telmur_import {

struct MechanismAnalysis;

// True in builds that leave what an import made to the end of the process: those without
// sanitizers and without lifetime checks. Builds with either delete everything, in order, so that
// the deletion of a whole model stays exercised where use after free, double deletion and blocks
// nobody can reach are watched, and where a deletion in the wrong order stops the program.
bool leavesImportToExit();

// Ends one import. The analysis points into the model, the model into the data, and they are
// deleted in that order; but when processEnds (nothing runs after it but the end of main) and
// leavesImportToExit(), all three are kept, still reachable, until the system takes back the
// process's memory whole: deleting the hundreds of thousands of blocks of a large model one at
// a time took about a twentieth of a run. Nothing of them is written or flushed at deletion, so
// the outputs are the same either way. Allocates nothing.
void endImport(bool processEnds, MechanismAnalysis& mechanism,
               std::unique_ptr<TELMUR_Document>& document, std::unique_ptr<TELMUR_Data>& data);

} // namespace telmur_import
