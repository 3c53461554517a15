// One import: loads the file into a TELMUR_Data, builds what the options ask
// for, and writes the members of the output object in their fixed order.
#include "Report.h"

#include "Dot.h"
#include "Kinematics.h"
#include "TreeText.h"

#include <telmur/TELMUR.h>

#include <Halvoran/HostAPI.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace telmur_import {

namespace {

void writeDiagnostics(JsonObj& root, const telmur_api::Result& first,
                      const telmur_api::Result* second) {
    if (first.NumberOfErrors() == 0 && (!second || second->NumberOfErrors() == 0))
        return;
    JsonArray* list = Halvoran::addArray(root, "Diagnostics");
    for (const telmur_api::Result* result : {&first, second}) {
        if (!result)
            continue;
        for (int i = 0; i < result->NumberOfErrors(); ++i) {
            const telmur_api::Error* error = result->GetError(i);
            JsonObj* entry = Halvoran::addObject(*list);
            Halvoran::writeInteger(*entry, "Code", error->GetCode());
            Halvoran::writeInteger(*entry, "Severity", static_cast<int>(error->GetSeverity()));
            const char* message = error->GetMessage();
            Halvoran::writeString(*entry, "Message", message ? message : "");
        }
    }
}

bool writeOutput(const Halvoran::JsonDocument& json, const Options& options) {
    if (options.output.empty()) {
        const bool ok = json.write(stdout, !options.compact);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return ok;
    }
    std::FILE* out = std::fopen(options.output.c_str(), "wb");
    if (!out) {
        std::cerr << "telmur-import: cannot write '" << options.output
                  << "': " << std::strerror(errno) << std::endl;
        return false;
    }
    bool ok = json.write(out, !options.compact);
    std::fputc('\n', out);
    ok = (std::fclose(out) == 0) && ok;
    return ok;
}

// Writes text to FILE, or to standard output when FILE is empty; false on failure, with a
// message on standard error.
bool writeText(const std::string& contents, const std::string& file) {
    if (file.empty()) {
        std::cout << contents << std::flush;
        return static_cast<bool>(std::cout);
    }
    std::ofstream out(file, std::ios::binary);
    out << contents;
    out.close();
    if (!out) {
        std::cerr << "telmur-import: cannot write '" << file << "': " << std::strerror(errno)
                  << std::endl;
        return false;
    }
    return true;
}

// The --tree text: the analysis, or why there is none.
std::string treeText(const Options& options, bool isDocument, const MechanismAnalysis& analysis) {
    std::ostringstream out;
    if (!isDocument)
        out << options.file << ": the file holds no document.\n";
    else if (options.noMechanism)
        out << options.file << ": mechanism analysis left out (--no-mechanism).\n";
    else
        printTree(out, analysis);
    return out.str();
}

// The JSON output: its members in their fixed order.
bool writeJson(const Options& options, const TELMUR_Result& loadResult,
               const TELMUR_Document* document, const TELMUR_Result& documentResult,
               const MechanismAnalysis& mechanism) {
    Halvoran::JsonDocument json;
    JsonObj& root = json.root();
    Halvoran::writeString(root, "File", options.file.c_str());
    if (!loadResult.isOK())
        loadResult.writeToJson(root);
    writeDiagnostics(root, loadResult.asSDKResult(),
                     document ? &documentResult.asSDKResult() : nullptr);
    if (document && !options.noDocument) {
        if (JsonObj* node = Halvoran::addObject(root, "Document"))
            document->writeToJson(*node);
    }
    if (document && !options.noMechanism)
        writeMechanism(root, mechanism);
    return writeOutput(json, options);
}

} // namespace

int run(const Options& options) {
    TELMUR_Result loadResult;
    std::unique_ptr<TELMUR_Data> data(
        new TELMUR_Data(options.file.c_str(), &loadResult.asSDKResult()));
    if (!data) {
        std::cerr << "telmur-import: " << options.file << ": out of memory" << std::endl;
        return 1;
    }
    if (options.dump)
        loadResult.dump();

    // The document model, with its own collector for what construction and
    // resolution report.
    const bool isDocument = data->isDocument();
    TELMUR_Result documentResult;
    std::unique_ptr<TELMUR_Document> document;
    if (isDocument)
        document.reset(new TELMUR_Document(*data, &documentResult.asSDKResult()));

    // The mechanism analysis; its root points into the document.
    MechanismAnalysis mechanism;
    if (document && !options.noMechanism)
        mechanism = analyseMechanism(*document, options.reorderings);

    // The JSON (or the tree text) comes before the graph, so that --dot never changes it.
    bool written = options.tree
                       ? writeText(treeText(options, isDocument, mechanism), options.output)
                       : writeJson(options, loadResult, document.get(), documentResult, mechanism);
    if (!options.dotFile.empty()) {
        std::ostringstream graph;
        writeDot(graph, mechanism);
        written = writeText(graph.str(), options.dotFile) && written;
    }

    // The analysis points into the model, the model into the data: delete in that order.
    mechanism.reset();
    document.reset();
    data.reset();
    if (!written || !loadResult.isOK())
        return 1;
    return isDocument ? 0 : 3;
}

} // namespace telmur_import
