# The banner font is embedded at build time from Debian's figlet package.
set(ZARVEL_FIGLET_FONT "/usr/share/figlet/standard.flf" CACHE FILEPATH "FIGlet standard font")
if(NOT EXISTS "${ZARVEL_FIGLET_FONT}")
  message(FATAL_ERROR "FIGlet font not found: ${ZARVEL_FIGLET_FONT} (install Debian's figlet package)")
endif()

set(ZARVEL_FIGLET_FONT_CC "${CMAKE_BINARY_DIR}/generated/figlet_standard_font.cc")
add_custom_command(
  OUTPUT "${ZARVEL_FIGLET_FONT_CC}"
  COMMAND "${CMAKE_COMMAND}" -DINPUT=${ZARVEL_FIGLET_FONT} -DOUTPUT=${ZARVEL_FIGLET_FONT_CC}
          -P "${CMAKE_CURRENT_LIST_DIR}/embed_figlet_font.cmake"
  DEPENDS "${ZARVEL_FIGLET_FONT}" "${CMAKE_CURRENT_LIST_DIR}/embed_figlet_font.cmake"
  COMMENT "Embedding the FIGlet font ${ZARVEL_FIGLET_FONT}"
  VERBATIM)
list(APPEND ZARVEL_SOURCES "${ZARVEL_FIGLET_FONT_CC}")
