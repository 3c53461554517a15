// One import: loads the file into a TELMUR_Data, builds what the options ask
// for, and writes the members of the output object in their fixed order.
#include "Report.h"

#include "Dot.h"
#include "Kinematics.h"
#include "OutputFile.h"
#include "TreeText.h"

#include <telmur/TELMUR.h>

#include <Halvoran/HostAPI.h>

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
void buildJson(Halvoran::JsonDocument& json, const Options& options,
               const TELMUR_Result& loadResult, const TELMUR_Document* document,
               const TELMUR_Result& documentResult, const MechanismAnalysis& mechanism) {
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
}

// Writes the outputs, each to its temporary file, and renames them into place only when every
// one is complete; false after a message naming the first output that failed and why (none
// for a broken pipe).
bool writeOutputs(const Options& options, const std::string* text,
                  const Halvoran::JsonDocument* json, const std::string* dot) {
    std::cout.flush(); // what --dump printed comes first
    OutputFile mainFile(options.output);
    OutputFile dotFile(options.dotFile);
    auto failed = [](const OutputFile& file) {
        if (!file.brokenPipe())
            std::cerr << "telmur-import: " << file.failure() << std::endl;
        return false;
    };
    const bool main = text || json;
    if (main) {
        if (!mainFile.open())
            return failed(mainFile);
        if (text && !mainFile.write(*text))
            return failed(mainFile);
        if (json && !(json->write(mainFile.stream(), !options.compact) && mainFile.write("\n")))
            return failed(mainFile);
        // Standard output has nothing to put in place: it goes out before the graph.
        if (mainFile.toStandardOutput() && !mainFile.commit())
            return failed(mainFile);
    }
    if (dot && !(dotFile.open() && dotFile.write(*dot) && dotFile.commit()))
        return failed(dotFile);
    if (main && !mainFile.toStandardOutput() && !mainFile.commit())
        return failed(mainFile);
    return true;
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

    // The JSON (or the tree text) is built before the graph, so that --dot never changes it.
    std::string text;
    Halvoran::JsonDocument json;
    if (options.tree)
        text = treeText(options, isDocument, mechanism);
    else
        buildJson(json, options, loadResult, document.get(), documentResult, mechanism);
    std::string dot;
    if (!options.dotFile.empty()) {
        std::ostringstream graph;
        writeDot(graph, mechanism);
        dot = graph.str();
    }
    const bool written =
        writeOutputs(options, options.tree ? &text : nullptr, options.tree ? nullptr : &json,
                     options.dotFile.empty() ? nullptr : &dot);

    // The analysis points into the model, the model into the data: delete in that order.
    mechanism.reset();
    document.reset();
    data.reset();
    if (!written)
        return kWriteFailed;
    if (!loadResult.isOK())
        return 1;
    return isDocument ? 0 : 3;
}

} // namespace telmur_import
