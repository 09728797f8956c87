# Run by cmake --install: writes the desktop entry with the program's installed
# path in Exec. CMAKE_INSTALL_PREFIX is the prefix being installed to; the
# TABULINK_* variables are set by app/qt/CMakeLists.txt just before.
set(program "${TABULINK_INSTALL_BINDIR}")
if(NOT IS_ABSOLUTE "${program}")
  set(program "${CMAKE_INSTALL_PREFIX}/${program}")
endif()
set(program "${program}/tabulink")
# A path with characters Exec reserves is quoted, its quote, backquote, dollar
# sign and backslash escaped; the entry's own escaping then doubles each
# backslash.
if(program MATCHES "[^A-Za-z0-9/._+-]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
  string(REPLACE "\\" "\\\\" program "${program}")
  set(program "\"${program}\"")
endif()
set(TABULINK_DESKTOP_EXEC "${program}")
configure_file("${TABULINK_DESKTOP_TEMPLATE}" "${TABULINK_DESKTOP_STAGE}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${TABULINK_INSTALL_APPLICATIONS}" TYPE FILE
  FILES "${TABULINK_DESKTOP_STAGE}")
