# Opens the players' zip and checks what is inside, reading the DLL and the layout tool with
# binutils' objdump and windres. Every problem is reported; the script fails if there is any.
#
# -D ZIP=<the zip> TOP=<its one folder> VERSION=<x.y.z> DESCRIPTION=<the product's description>
#    LAYOUT_DESCRIPTION=<the layout tool's> OBJDUMP=<objdump for PE files> WINDRES=<windres>
#    SIZE_LIMIT=<bytes, the DLL> LAYOUT_SIZE_LIMIT=<bytes, the layout tool>
#    STUDIO_SIZE_LIMIT=<bytes, studio.html> WORK=<scratch folder>
cmake_minimum_required(VERSION 3.25)

set(problems "")
macro(problem text)
  list(APPEND problems "${text}")
endmacro()

# Runs a tool on a file of the zip and leaves its standard output in `out`; a tool that cannot
# read the file is a problem of its own (a missing resource section, say).
macro(read_file tool out)
  execute_process(COMMAND ${tool} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE ${out}
                  ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    string(STRIP "${error}" error)
    problem("${error}")
  endif()
endmacro()

# What the DLL and the tool share: a stripped 32-bit Windows image that needs nothing but the
# system's own libraries (its C++ runtime is linked in), within its size. Leaves its headers in
# `headers` and its imports in `imports`.
macro(check_image file limit)
  get_filename_component(name "${file}" NAME)
  read_file(${OBJDUMP} headers -p "${file}")
  if(NOT headers MATCHES "file format pei-i386")
    problem("${name}: not a PE file for i386")
  endif()
  if(NOT headers MATCHES "Magic[ \t]+010b[ \t]+\\(PE32\\)")
    problem("${name}: not PE32 (a 64-bit image?)")
  endif()
  if(NOT headers MATCHES "Characteristics[^\n]*\n([ \t]+[^\n]+\n)*[ \t]+32 bit words\n")
    problem("${name}: not marked for a 32-bit machine")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
  list(TRANSFORM imports REPLACE "DLL Name: " "")
  if(NOT imports)
    problem("${name}: no import table found")
  endif()
  foreach(library IN LISTS imports)
    string(TOLOWER "${library}" library)
    if(NOT library MATCHES "^(kernel32|user32|msvcrt|advapi32|ntdll)\\.dll$")
      problem("${name} needs ${library} beside it")
    endif()
  endforeach()
  # Stripped: no symbol table and no debug information.
  read_file(${OBJDUMP} sections -h "${file}")
  if(sections MATCHES "\\.debug_")
    problem("${name} carries debug information")
  endif()
  read_file(${OBJDUMP} symbols -t "${file}")
  if(symbols MATCHES "\\[ *[0-9]+\\]")
    problem("${name} carries a symbol table")
  endif()
  file(SIZE "${file}" size)
  if(size GREATER ${limit})
    problem("${name} is ${size} bytes, more than ${limit}")
  endif()
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/OpenZip.cmake)
open_zip("${WORK}")

# The zip holds one folder, named after the package, with exactly the DLL, the layout tool, the
# studio's page and the README.
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${WORK}" "${WORK}/*")
list(SORT entries)
set(expected "${TOP}/README.txt" "${TOP}/Tessal.dll" "${TOP}/layout.exe" "${TOP}/studio.html")
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "the zip holds [${entries}], not [${expected}]")
endif()
set(dll "${WORK}/${TOP}/Tessal.dll")
set(tool "${WORK}/${TOP}/layout.exe")
set(readme "${WORK}/${TOP}/README.txt")

# The version resource a player sees in a file's properties: this version, the product's name,
# the file's own name and what it is.
macro(check_version_resource file description)
  get_filename_component(name "${file}" NAME)
  read_file(${WINDRES} resources -i "${file}" -O rc)
  string(REPLACE "." ", " numbers "${VERSION}")
  foreach(field FILEVERSION PRODUCTVERSION)
    if(NOT resources MATCHES "${field} ${numbers}, 0\n")
      problem("${name}: the version resource's ${field} is not ${VERSION}")
    endif()
  endforeach()
  foreach(value "FileVersion\", \"${VERSION}" "ProductVersion\", \"${VERSION}"
                "ProductName\", \"Tessal" "FileDescription\", \"${description}"
                "OriginalFilename\", \"${name}")
    string(FIND "${resources}" "VALUE \"${value}\"\n" at)
    if(at EQUAL -1)
      problem("${name}: the version resource lacks ${value}\"")
    endif()
  endforeach()
endmacro()

# The layout tool: a console program, not a DLL, that asks whether its console window is its own
# (started from Explorer, it waits for a key before the window closes).
check_image("${tool}" ${LAYOUT_SIZE_LIMIT})
file(SIZE "${tool}" tool_size)
if(headers MATCHES "Characteristics[^\n]*\n([ \t]+[^\n]+\n)*[ \t]+DLL\n")
  problem("layout.exe is marked as a DLL")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+0+3[ \t]")
  problem("layout.exe is no console program")
endif()
if(NOT headers MATCHES "[ \t]GetConsoleProcessList\n")
  problem("layout.exe never asks whether its console window is its own")
endif()
check_version_resource("${tool}" "${LAYOUT_DESCRIPTION}")

# The DLL, with an entry point.
check_image("${dll}" ${SIZE_LIMIT})
if(NOT headers MATCHES "Characteristics[^\n]*\n([ \t]+[^\n]+\n)*[ \t]+DLL\n")
  problem("not marked as a DLL")
endif()
if(headers MATCHES "AddressOfEntryPoint[ \t]+0+\n")
  problem("no entry point: the load notification would never run")
endif()

check_version_resource("${dll}" "${DESCRIPTION}")

# The README: plain ASCII text with Windows line ends, for this version. (Read as text, CMake
# would drop the carriage returns: the bytes are read one by one.)
file(READ "${readme}" hex HEX)
string(REGEX REPLACE "(..)" " \\1" bytes "${hex}")
string(REGEX MATCHALL " 0a" line_feeds "${bytes}")
string(REGEX MATCHALL " 0d" returns "${bytes}")
string(REGEX MATCHALL " 0d 0a" line_ends "${bytes}")
list(LENGTH line_feeds line_feeds)
list(LENGTH returns returns)
list(LENGTH line_ends line_ends)
if(NOT (line_feeds EQUAL line_ends AND returns EQUAL line_ends AND bytes MATCHES " 0d 0a$"))
  problem("README.txt does not end every line with CR LF")
endif()
if(bytes MATCHES " [89a-f].")
  problem("README.txt is not plain ASCII")
endif()
file(READ "${readme}" text)
string(FIND "${text}" "${VERSION}" at)
if(at EQUAL -1)
  problem("README.txt does not name version ${VERSION}")
endif()
string(FIND "${text}" "layout show ObjectSave.bin" at)
if(at EQUAL -1)
  problem("README.txt does not show how to use layout.exe")
endif()

# The studio: one page under its size that forbids itself every load and names no address.
set(studio "${WORK}/${TOP}/studio.html")
file(SIZE "${studio}" studio_size)
if(studio_size GREATER ${STUDIO_SIZE_LIMIT})
  problem("studio.html is ${studio_size} bytes, more than ${STUDIO_SIZE_LIMIT}")
endif()
file(READ "${studio}" page)
# Its policy stands before any script (a policy rules only what follows it) and allows nothing
# but the page's own inline script, style and module, and pictures it makes itself.
set(policy "")
string(REGEX MATCH "<meta http-equiv=\"Content-Security-Policy\"[ \t\r\n]+content=\"[^\"]*\""
       meta "${page}")
if(meta)
  string(REGEX REPLACE ".*content=\"([^\"]*)\"" "\\1" policy "${meta}")
endif()
string(FIND "${page}" "${meta}" meta_at)
string(FIND "${page}" "<script" script_at)
string(REGEX REPLACE "(default|script|style|img)-src|'(none|unsafe-inline|wasm-unsafe-eval)'|data:|blob:|[; \t\r\n]"
       "" beyond "${policy}")
if(NOT page MATCHES "^<!doctype html>" OR NOT policy MATCHES "^default-src 'none';"
   OR NOT beyond STREQUAL "" OR meta_at GREATER script_at)
  problem("studio.html is no page that forbids itself every load (its policy: \"${policy}\")")
endif()
if(page MATCHES "(src|href)=[\"']?(https?:|//)")
  problem("studio.html names an address outside itself")
endif()
string(FIND "${text}" "studio.html" at)
if(at EQUAL -1)
  problem("README.txt does not tell of studio.html")
endif()

if(problems)
  list(JOIN problems "\n  " list)
  message(FATAL_ERROR "${ZIP}:\n  ${list}")
endif()
list(JOIN imports ", " imports)
message(STATUS "${ZIP}: Tessal.dll ${size} bytes, version ${VERSION}, imports ${imports}; "
               "layout.exe ${tool_size} bytes; studio.html ${studio_size} bytes")
