# Writes OUT, a C++ file that holds the files of the shop page (FILES, in the folder DIR) as byte
# arrays behind service::webFile. Run by the build whenever one of the files changes.
set(body "")
set(table "")
set(index 0)
foreach(name IN LISTS FILES)
  file(READ "${DIR}/${name}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(LENGTH "${hex}" hexLength)
  math(EXPR length "${hexLength} / 2")
  string(APPEND body "const char file${index}[] = {${bytes} 0};\n")
  if(name MATCHES "\\.html$")
    set(type "text/html; charset=utf-8")
  elseif(name MATCHES "\\.js$")
    set(type "text/javascript; charset=utf-8")
  elseif(name MATCHES "\\.css$")
    set(type "text/css; charset=utf-8")
  elseif(name MATCHES "\\.svg$")
    set(type "image/svg+xml")
  else()
    set(type "application/octet-stream")
  endif()
  string(APPEND table "    {\"${name}\", {std::string_view(file${index}, ${length}), \"${type}\"}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from service/web/ by embed_web.cmake; do not edit.
#include \"web_files.h\"

#include <map>

namespace service {

namespace {
${body}
}  // namespace

const WebFile* webFile(std::string_view name) {
    static const std::map<std::string_view, WebFile> files{
${table}    };
    const auto it = files.find(name);
    return it == files.end() ? nullptr : &it->second;
}

}  // namespace service
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
