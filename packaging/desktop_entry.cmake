# Run at install time: writes the desktop entry with Exec pointing at the
# executable under the prefix being installed to (cmake --install --prefix).
# Expects NORV_DESKTOP_IN, NORV_DESKTOP_OUT and NORV_BINDIR.
set(executable "${CMAKE_INSTALL_PREFIX}/${NORV_BINDIR}/Norv_VPN")
set(NORV_DESKTOP_TRYEXEC "${executable}")
set(NORV_DESKTOP_EXEC "${executable}")
# An argument with other characters is quoted, with " ` $ \ escaped.
if(executable MATCHES "[^A-Za-z0-9/._+-]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" escaped "${executable}")
  set(NORV_DESKTOP_EXEC "\"${escaped}\"")
endif()
configure_file("${NORV_DESKTOP_IN}" "${NORV_DESKTOP_OUT}" @ONLY)
