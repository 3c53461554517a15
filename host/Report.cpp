// One import: loads the file into a TELMUR_Data, builds what the options ask
// for, and writes the members of the output object in their fixed order.
#include "Report.h"

#include <telmur/TELMUR.h>

#include <Halvoran/HostAPI.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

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

} // namespace

int run(const Options& options) {
    TELMUR_Result loadResult;
    std::unique_ptr<TELMUR_Data> data(
        new TELMUR_Data(options.file.c_str(), &loadResult.asSDKResult()));
    if (options.dump)
        loadResult.dump();

    // The document model, with its own collector for what construction and
    // resolution report.
    const bool isDocument = data->isDocument();
    TELMUR_Result documentResult;
    std::unique_ptr<TELMUR_Document> document;
    if (isDocument)
        document.reset(new TELMUR_Document(*data, &documentResult.asSDKResult()));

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

    const bool written = writeOutput(json, options);
    // The model points into the data: delete it first.
    document.reset();
    data.reset();
    if (!written || !loadResult.isOK())
        return 1;
    return isDocument ? 0 : 3;
}

} // namespace telmur_import
