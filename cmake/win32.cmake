# The Windows side: the GUI program and the Wine tests.
include(${CMAKE_SOURCE_DIR}/cmake/win32_gui.cmake OPTIONAL)
