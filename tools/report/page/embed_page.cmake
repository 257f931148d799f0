# Makes the C++ header that holds the finished report page but its data, following the
# template's leading note: the CSP with both hashes, report.css and report.js are fixed
# at build time, so a page is kReportPageHead + the escaped JSON + kReportPageTail.
# Run as a script (page.cmake's brindlow_report_page_header() sets it up):
#   cmake -DPAGE_DIR=tools/report/page -DOUT=report_page.h -P embed_page.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var PAGE_DIR OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_page.cmake needs -D${var}=...")
  endif()
endforeach()

# The CSP source for a file's bytes: 'sha256-' and the base64 of the digest.
function(brindlow_hash_source file out_var)
  file(SHA256 "${file}" hex)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  set(b64 "")
  # 32 bytes: ten groups of three, then two bytes and one "=".
  string(LENGTH "${hex}" hex_length)
  set(pos 0)
  while(pos LESS hex_length)
    math(EXPR left "${hex_length} - ${pos}")
    if(left GREATER_EQUAL 6)
      string(SUBSTRING "${hex}" ${pos} 6 group)
      math(EXPR value "0x${group}")
      set(count 4)
    else()
      string(SUBSTRING "${hex}" ${pos} 4 group)
      math(EXPR value "0x${group} * 256")
      set(count 3)
    endif()
    foreach(shift 18 12 6 0)
      if(count GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 char)
        string(APPEND b64 "${char}")
        math(EXPR count "${count} - 1")
      endif()
    endforeach()
    math(EXPR pos "${pos} + 6")
  endwhile()
  string(LENGTH "${b64}" b64_length)
  math(EXPR pad "(4 - ${b64_length} % 4) % 4")
  if(pad EQUAL 1)
    string(APPEND b64 "=")
  elseif(pad EQUAL 2)
    string(APPEND b64 "==")
  endif()
  set(${out_var} "'sha256-${b64}'" PARENT_SCOPE)
endfunction()

file(READ "${PAGE_DIR}/report.html.in" template)
file(READ "${PAGE_DIR}/report.css" css)
file(READ "${PAGE_DIR}/report.js" js)
string(FIND "${css}" "</style" bad_css)
string(TOLOWER "${js}" js_lower)
string(FIND "${js_lower}" "</script" bad_js)
string(FIND "${js}" "<!--" bad_js_comment)
if(NOT bad_css EQUAL -1 OR NOT bad_js EQUAL -1 OR NOT bad_js_comment EQUAL -1)
  message(FATAL_ERROR "report.css holds \"</style\" or report.js \"</script\" or \"<!--\"")
endif()

# The page begins at the first line that is exactly <!DOCTYPE html>.
string(FIND "${template}" "\n<!DOCTYPE html>\n" doctype)
if(doctype EQUAL -1)
  message(FATAL_ERROR "the template has no line <!DOCTYPE html>")
endif()
math(EXPR doctype "${doctype} + 1")
string(SUBSTRING "${template}" ${doctype} -1 rest)

set(pieces "")
set(index 0)
foreach(marker @CSP@ @STYLE@ @DATA@ @SCRIPT@)
  string(FIND "${rest}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the template lacks ${marker} (or has it out of order)")
  endif()
  string(SUBSTRING "${rest}" 0 ${at} piece${index})
  string(LENGTH "${marker}" marker_length)
  math(EXPR after "${at} + ${marker_length}")
  string(SUBSTRING "${rest}" ${after} -1 rest)
  math(EXPR index "${index} + 1")
endforeach()
set(piece4 "${rest}")
foreach(marker @CSP@ @STYLE@ @DATA@ @SCRIPT@)
  foreach(k 0 1 2 3 4)
    string(FIND "${piece${k}}" "${marker}" again)
    if(NOT again EQUAL -1)
      message(FATAL_ERROR "the template holds ${marker} more than once")
    endif()
  endforeach()
endforeach()

brindlow_hash_source("${PAGE_DIR}/report.js" script_hash)
brindlow_hash_source("${PAGE_DIR}/report.css" style_hash)
set(csp "default-src 'none'; script-src ${script_hash}; style-src ${style_hash}; img-src data: blob:; base-uri 'none'; form-action 'none'")

set(head "${piece0}${csp}${piece1}${css}${piece2}")
set(tail "${piece3}${js}${piece4}")

# Bytes as a C array: through a file, so that nothing in the text is read as CMake syntax.
function(brindlow_bytes_of text out_var)
  file(WRITE "${OUT}.part" "${text}")
  file(READ "${OUT}.part" hex HEX)
  file(REMOVE "${OUT}.part")
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes a line (CMake's expressions have no counted repeats).
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  set(${out_var} "${bytes}" PARENT_SCOPE)
  set(${out_var}_size ${size} PARENT_SCOPE)
endfunction()

brindlow_bytes_of("${head}" head_bytes)
brindlow_bytes_of("${tail}" tail_bytes)

file(WRITE "${OUT}.new" "// Made by tools/report/page/embed_page.cmake from report.html.in, report.css and\n"
  "// report.js: do not edit. A finished page is kReportPageHead, then the data as\n"
  "// tools/report/page/DATA.md says (JSON with every \"<\" as \\u003c and U+2028/U+2029\n"
  "// escaped), then kReportPageTail. The CSP inside pins the style and script by hash.\n"
  "#pragma once\n\n#include <cstddef>\n\nnamespace brindlow {\nnamespace report {\n\n"
  "inline constexpr unsigned char kReportPageHead[] = {\n    ${head_bytes}\n};\n"
  "inline constexpr std::size_t kReportPageHeadSize = ${head_bytes_size};\n\n"
  "inline constexpr unsigned char kReportPageTail[] = {\n    ${tail_bytes}\n};\n"
  "inline constexpr std::size_t kReportPageTailSize = ${tail_bytes_size};\n\n"
  "// What a page's content attribute of the CSP element holds, for tests.\n"
  "inline constexpr char kReportPageCsp[] = \"${csp}\";\n\n"
  "}  // namespace report\n}  // namespace brindlow\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
