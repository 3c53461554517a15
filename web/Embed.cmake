# Writes a C++ source that holds the page template and the bundled viewer script as two string
# constants, so that telmur-import writes self-contained pages without any file at run time.
#   cmake -DTEMPLATE=page.html -DSCRIPT=viewer.bundle.js -DOUT=HtmlAssets.cpp -P Embed.cmake
file(READ ${TEMPLATE} page)
file(READ ${SCRIPT} script)
# Inside the page's <script> element, "</script" would end the element early.
string(REPLACE "</script" "<\\/script" script "${script}")
set(delimiter "telmur_asset")
foreach(text page script)
    string(FIND "${${text}}" ")${delimiter}\"" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "Embed.cmake: ${text} holds the raw string delimiter")
    endif()
endforeach()
file(WRITE ${OUT}.tmp "// Generated from web/page.html and web/viewer.js (bundled with three.js by esbuild).\n"
    "#include \"HtmlAssets.h\"\n\n"
    "namespace telmur_export {\n\n"
    "const char* const kHtmlTemplate = R\"${delimiter}(${page})${delimiter}\";\n\n"
    "const char* const kHtmlScript = R\"${delimiter}(${script})${delimiter}\";\n\n"
    "} // namespace telmur_export\n")
file(RENAME ${OUT}.tmp ${OUT})
