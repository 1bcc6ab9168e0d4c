# Runs at install time, once the prefix is final (cmake --install --prefix
# may differ from the one configured), and writes the desktop entry and the
# D-Bus service file with the path of the installed app in them. Expects
# QUILLMERE_PACKAGING_DIR (this folder) and QUILLMERE_BINDIR and
# QUILLMERE_DATADIR (relative to the prefix, or absolute). DESTDIR is honoured
# for where the files go, never for what they say.
#
# The files are written where they are installed, never first into the build
# tree: `sudo make install` installs as root, and a file root wrote there would
# be one the user who builds could no longer replace or remove.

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

# Written as file(INSTALL) would install it: readable by all, announced, and
# listed in cmake's install manifest as file(INSTALL) lists its files, without
# DESTDIR (scripts/install adds it to every entry alike).
function(quillmere_install_configured template destination)
  get_filename_component(name "${template}" NAME_WLE)
  set(path "$ENV{DESTDIR}${destination}/${name}")
  message(STATUS "Installing: ${path}")
  configure_file("${QUILLMERE_PACKAGING_DIR}/${template}" "${path}" @ONLY NO_SOURCE_PERMISSIONS)
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} "${destination}/${name}"
      PARENT_SCOPE)
endfunction()

quillmere_desktop_exec("${app}" QUILLMERE_EXEC)
quillmere_install_configured(com.kestrova.quillmere.desktop.in "${datadir}/applications")
quillmere_service_exec("${app}" QUILLMERE_EXEC)
quillmere_install_configured(com.kestrova.quillmere.service.in "${datadir}/dbus-1/services")
