# The settings-file checker that the Wine test stage runs on both sides
# (its Windows twin is built by cmake/win32_tests.cmake).
add_executable(velmora_ini_check tests/win32/ini_check.cpp)
target_link_libraries(velmora_ini_check PRIVATE velmora_core)
