# Runs at install time, once the prefix is final (cmake --install --prefix
# may differ from the one configured), and writes the desktop entry and the
# D-Bus service file with the path of the installed app in them. Expects
# QUILLMERE_PACKAGING_DIR (this folder), QUILLMERE_STAGING_DIR (a folder of the
# build tree) and QUILLMERE_BINDIR and QUILLMERE_DATADIR (relative to the
# prefix, or absolute). DESTDIR is honoured for where the files go, never for
# what they say.

function(quillmere_under_prefix dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

quillmere_under_prefix("${QUILLMERE_BINDIR}" bindir)
quillmere_under_prefix("${QUILLMERE_DATADIR}" datadir)
set(app "${bindir}/quillmere")

# A desktop entry's Exec argument, escaped as the app's login item escapes
# it: quoted when it holds anything beyond the plain characters, with ", `, $
# and \ escaped inside the quotes and each escape escaped once more for the
# string value, and % doubled.
function(quillmere_desktop_exec path out)
  if(path MATCHES "^[A-Za-z0-9_./+,:@=-]+$")
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\\\\\" quoted "${path}")
  string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\\\`" quoted "${quoted}")
  string(REPLACE "$" "\\\\$" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

# A D-Bus service file's Exec line is split as a shell would: single quotes
# keep everything but a single quote, which closes, is escaped and reopens.
function(quillmere_service_exec path out)
  if(path MATCHES "^[A-Za-z0-9_./+,:@=-]+$")
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "'" "'\\''" quoted "${path}")
  set(${out} "'${quoted}'" PARENT_SCOPE)
endfunction()

if(app MATCHES "[\n\r\t]")
  message(FATAL_ERROR "The install path holds a line break or tab: ${app}")
endif()

set(staging "${QUILLMERE_STAGING_DIR}")
file(MAKE_DIRECTORY "${staging}")

quillmere_desktop_exec("${app}" QUILLMERE_EXEC)
configure_file("${QUILLMERE_PACKAGING_DIR}/com.kestrova.quillmere.desktop.in"
               "${staging}/com.kestrova.quillmere.desktop" @ONLY)
quillmere_service_exec("${app}" QUILLMERE_EXEC)
configure_file("${QUILLMERE_PACKAGING_DIR}/com.kestrova.quillmere.service.in"
               "${staging}/com.kestrova.quillmere.service" @ONLY)

file(INSTALL "${staging}/com.kestrova.quillmere.desktop"
     DESTINATION "${datadir}/applications")
file(INSTALL "${staging}/com.kestrova.quillmere.service"
     DESTINATION "${datadir}/dbus-1/services")
