// The host's result object and its JSON error form.
#include <telmur/SDK.h>

#include "base/StaticStrings.h"

#include <Halvoran/HostAPI.h>

// Turns a result into JSON for the host: an OK result adds nothing, a failed one becomes an error
// object with code and message inside the caller's object.
void TELMUR_Result::dump() {
    TELMUR_Core::dumpResult(nullptr, m_result);
}

void TELMUR_Result::writeToJson(JsonObj& obj) const {
    if (!isOK())
        writeToJson(obj, m_result);
}

// Does not test for OK itself; without a host API obj stays as it was.
void TELMUR_Result::writeToJson(JsonObj& obj, const telmur_api::Result& result) {
    HostAPI* host = TELMUR_hostAPI();
    if (!host)
        return;
    JsonObj* error = host->addObject(obj, TELMUR_Strings::s_Error);
    host->writeInteger(*error, TELMUR_Strings::s_ErrorCode,
                       static_cast<std::int64_t>(result.GetCode()));
    host->writeString(*error, TELMUR_Strings::s_Message, ACL_String(result.GetMessage().c_str()));
}
