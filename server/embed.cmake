# Writes OUT, a C++ source that holds each page file as a string_view named
# after it: -DOUT=... -DFILES="name=path;name=path".
set(text "// Made by server/embed.cmake from server/page/: the pages that exo-classe serves.\n#include <string_view>\n\nnamespace exo::server::assets {\n")
foreach(entry ${FILES})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" content)
  string(APPEND text "extern const std::string_view ${name};\nconst std::string_view ${name} = R\"exopage(${content})exopage\";\n")
endforeach()
string(APPEND text "}  // namespace exo::server::assets\n")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
