// The SDK's lifetime in the process, file loading with the JT-adapter filter,
// and the printed form of results.
#include <telmur/SDK.h>

#include "sdk/AdapterFilter.h"

#include <iostream>

// Starts the SDK on demand, loads files through it and prints results to standard output. This
// flag decides whether the SDK must be started or ended: loadFile calls initialize first, and
// finalize does nothing unless a start succeeded. A load's result passes through the adapter
// filter before the caller sees it.
bool TELMUR_Core::s_initialized = false;

bool TELMUR_Core::initialize() {
    if (s_initialized)
        return true;
    const telmur_api::InitialisationOptions options;
    const int code = telmur_api::Initialise(0, nullptr, options, nullptr, nullptr);
    // Only code 0 counts as started. After a failure the flag stays false, so the next call tries
    // again.
    s_initialized = (code == 0);
    if (code == 0)
        return true;
    dumpResult("Initialization errors:", telmur_api::Result(code));
    return false;
}

void TELMUR_Core::finalize() {
    if (!s_initialized)
        return;
    const int code = telmur_api::Terminate();
    if (code != 0) {
        dumpResult("Finalization errors:", telmur_api::Result(code));
        // The flag stays set when ending fails: finalize can be called again, and initialize will
        // not start the SDK a second time.
        return;
    }
    s_initialized = false;
}

namespace TELMUR_SDKDetail {

bool isMissingJtAdapter(const telmur_api::Error& error) {
    // All three conditions must hold. The same code and text at severity 3 is kept.
    return error.GetSeverity() < 3 && error.GetCode() == 517 &&
           error.GetMessage().StartsWith(telmur_api::String("Missing Adapter (JT)"));
}

telmur_api::Result withoutMissingJtAdapter(const telmur_api::Result& result) {
    telmur_api::Result kept;
    for (int i = 0; i < result.NumberOfErrors(); ++i) {
        const telmur_api::Error* error = result.GetError(i);
        if (!isMissingJtAdapter(*error))
            kept.AddError(*error);
    }
    return kept;
}

} // namespace TELMUR_SDKDetail

telmur_api::Result TELMUR_Core::loadFile(const char* fileName,
                                         telmur_api::Array<telmur_api::Handle>& roots) {
    // When the start fails, roots is left as the caller passed it.
    if (!initialize())
        return telmur_api::Result(2, telmur_api::eFatal, "SDK initialization failed!");
    const telmur_api::Configuration configuration;
    telmur_api::Result loaded =
        telmur_api::Load(telmur_api::String(fileName), configuration, roots);
    loaded = TELMUR_SDKDetail::withoutMissingJtAdapter(loaded);
    return loaded;
}

// Streaming a null char pointer is undefined behaviour, so a string that converts to null prints
// as empty text.
static const char* textOf(const telmur_api::String& s) {
    const char* text = s;
    return text ? text : "";
}

void TELMUR_Core::dumpResult(const char* title, const telmur_api::Result& result) {
    std::ostream& out = std::cout;
    // A null title prints no heading; TELMUR_Result::dump relies on this.
    if (title)
        out << title << std::endl;
    out << "Error Code: " << result.GetCode() << std::endl;
    out << "Error Message: " << textOf(result.GetMessage()) << std::endl;
    out << "Number of errors: " << result.NumberOfErrors() << std::endl;
    for (int i = 0; i < result.NumberOfErrors(); ++i) {
        const telmur_api::Error* error = result.GetError(i);
        out << "Error " << i << " has code " << error->GetCode() << " and severity "
            << static_cast<int>(error->GetSeverity()) << std::endl;
        out << "Message: " << textOf(error->GetMessage()) << std::endl;
    }
}
