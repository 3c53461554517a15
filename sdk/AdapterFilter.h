// The one class of load errors the loader drops: the JT adapter's warnings.
#pragma once

#include <telmur_api.h>

namespace TELMUR_SDKDetail {

// True for an error of severity below 3, code 517, whose message starts with
// "Missing Adapter (JT)": the SDK has no JT reader, and the loader never reads
// JT data itself, so these say nothing about the document.
bool isMissingJtAdapter(const telmur_api::Error& error);

// The errors of a result without the JT adapter's warnings, in order.
telmur_api::Result withoutMissingJtAdapter(const telmur_api::Result& result);

} // namespace TELMUR_SDKDetail
