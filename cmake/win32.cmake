# The Windows side: the GUI program and the tests that run under Wine.
include(${CMAKE_SOURCE_DIR}/cmake/win32_gui.cmake OPTIONAL)
include(${CMAKE_SOURCE_DIR}/cmake/win32_tests.cmake OPTIONAL)
include(${CMAKE_SOURCE_DIR}/cmake/win32_gui_tests.cmake OPTIONAL)
