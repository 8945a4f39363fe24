# Runs at install time: writes the desktop entry with the installed program's path on its Exec line
# and installs it. Set by the caller: ZEPHLO_APP_ID, ZEPHLO_BINDIR, ZEPHLO_DESKTOP_TEMPLATE,
# ZEPHLO_DESKTOP_WORK, ZEPHLO_DESKTOP_DESTINATION (the last two relative to the prefix or absolute).

function(zephlo_under_prefix dir out)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

zephlo_under_prefix("${ZEPHLO_BINDIR}" bindir)
set(program "${bindir}/zephlo")
if(program MATCHES "[\r\n]")
    message(FATAL_ERROR "The program path cannot be written on a desktop entry's Exec line: ${program}")
endif()

# One quoted argument as freedesktop.org desktop entries want it: inside the quotes ", `, $ and \ take
# a backslash; then the value's own escaping doubles every backslash; a literal % is written %%.
string(REPLACE "\\" "\\\\\\\\" quoted "${program}")
string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
string(REPLACE "`" "\\\\`" quoted "${quoted}")
string(REPLACE "\$" "\\\\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(ZEPHLO_EXEC "\"${quoted}\"")

configure_file("${ZEPHLO_DESKTOP_TEMPLATE}" "${ZEPHLO_DESKTOP_WORK}/${ZEPHLO_APP_ID}.desktop" @ONLY)
zephlo_under_prefix("${ZEPHLO_DESKTOP_DESTINATION}" destination)
file(INSTALL "${ZEPHLO_DESKTOP_WORK}/${ZEPHLO_APP_ID}.desktop" DESTINATION "${destination}")
