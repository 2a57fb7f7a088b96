# The tests that run under Wine (scripts/test.d/30-win32.sh): GoogleTest
# built from Debian's sources with the same cross compiler, the platform and
# settings tests against the Win32 platform layer, and the settings-file checker.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_executable(velmora_win32_tests
  tests/win32/main.cpp
  tests/win32/win32_support.cpp
  tests/win32/environment_test.cpp
  tests/win32/platform_win32_test.cpp
  tests/contract/platform_contract_test.cpp
  tests/contract/code_page_contract_test.cpp
  tests/win32/settings_win32_test.cpp
  tests/contract/settings_contract_test.cpp
  tests/win32/start_program_test.cpp
)
target_link_libraries(velmora_win32_tests PRIVATE velmora_core gtest)

add_executable(velmora_ini_check tests/win32/ini_check.cpp)
target_link_libraries(velmora_ini_check PRIVATE velmora_core)

# Ctrl-C for velmora-cli.exe and the work dirs other runs left (30-win32.sh).
add_executable(velmora_interrupt_check tests/win32/interrupt_check.cpp)
target_include_directories(velmora_interrupt_check PRIVATE ${CMAKE_SOURCE_DIR})
