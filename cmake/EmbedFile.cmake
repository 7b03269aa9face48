# Writes a C++ source that holds a file's bytes, so a program carries its
# resources without looking for them beside itself:
#   cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DNAMESPACE=<ns> -DFUNCTION=<name> -P EmbedFile.cmake
# The source defines `std::string_view <ns>::<name>()`, the file's bytes exactly.
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" digits)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," listed "${bytes}")
# A source line per line of the file keeps the generated file readable.
string(REPLACE "'\\x0a'," "'\\x0a',\n  " listed "${listed}")
math(EXPR length "${digits} / 2")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT} by EmbedFile.cmake; do not edit.
#include <string_view>

namespace ${NAMESPACE} {

namespace {
constexpr char bytes[${length} + 1] = {
  ${listed}'\\0'};
}  // namespace

std::string_view ${FUNCTION}() { return std::string_view(bytes, ${length}); }

}  // namespace ${NAMESPACE}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
