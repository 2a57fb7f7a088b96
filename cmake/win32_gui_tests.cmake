# The GUI driver (scripts/test.d/40-gui.sh): a console program that starts
# the real velmora.exe under Wine, drives its windows and checks them. Its
# expected texts are UTF-8, compared with what it reads through the wide
# functions.
if(TARGET velmora)
  add_executable(velmora_gui_driver
    tests/win32/gui_driver.cpp
    tests/win32/gui_runs.cpp
    tests/win32/gui_names.cpp
    tests/win32/gui_english.cpp
    tests/win32/gui_refusals.cpp
    tests/win32/gui_checks.cpp
    tests/win32/gui_session.cpp
    tests/win32/gui_windows.cpp
    tests/win32/gui_remote.cpp
    tests/win32/gui_files.cpp
    tests/win32/gui_report.cpp
    platform/utf16_win32.cpp
  )
  target_compile_definitions(velmora_gui_driver PRIVATE VELMORA_WEB_BASE="${VELMORA_WEB_BASE}")
  target_include_directories(velmora_gui_driver PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(velmora_gui_driver PRIVATE comctl32 shell32 user32 gdi32)
  add_dependencies(velmora_gui_driver velmora)
endif()
