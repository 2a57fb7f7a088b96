# Installing the command-line program on Linux and packing it as a .deb:
# `cmake --install` puts velmora in bin, its man page in share/man/man1 and
# the documents in share/doc/velmora; `cpack -G DEB` in the build tree makes
# velmora_1.10_amd64.deb (scripts/release calls it).
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The man page is made from the program's own --help text, so the two never
# drift apart; compressed as Debian keeps man pages.
set(VELMORA_MAN_PAGE ${CMAKE_BINARY_DIR}/velmora.1)
add_custom_command(
  OUTPUT ${VELMORA_MAN_PAGE} ${VELMORA_MAN_PAGE}.gz
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/usage_to_man.py $<TARGET_FILE:velmora> ${VELMORA_MAN_PAGE}
  COMMAND gzip -9nf -k ${VELMORA_MAN_PAGE}
  DEPENDS velmora ${CMAKE_SOURCE_DIR}/cmake/usage_to_man.py
  COMMENT "Making the man page velmora(1) from velmora --help"
  VERBATIM)
add_custom_target(velmora_man ALL DEPENDS ${VELMORA_MAN_PAGE}.gz)

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VELMORA_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB VELMORA_MANUALS ${CMAKE_SOURCE_DIR}/docs/manual.*.md)
install(FILES README.md ${VELMORA_MANUALS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/screenshots)
  install(DIRECTORY docs/screenshots DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora Pro developers")
set(CPACK_PACKAGE_CONTACT "Velmora Pro developers <velmora@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes Standard MIDI Files smaller without changing the music")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora Pro drops redundant events from Standard MIDI Files (repeated\n\
controller values, pressure, text, controllers while no note sounds),\n\
turns the sustain pedal into delayed note-offs and applies running\n\
status. This package holds velmora, the command-line program.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora Pro developers <velmora@velmora.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
