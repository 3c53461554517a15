// The page template (web/page.html) and the viewer script bundled with three.js
// (web/viewer.js), generated into the build at build time.
#pragma once

namespace telmur_export {

// The page, with the markers @TITLE@, @DATA@ and @SCRIPT@ where the title, the mechanism's
// JSON and the script go.
extern const char* const kHtmlTemplate;
// The viewer script with three.js, for a <script> element ("</script" already escaped).
extern const char* const kHtmlScript;

} // namespace telmur_export
