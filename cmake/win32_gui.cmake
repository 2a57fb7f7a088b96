# The Windows GUI program build/win32/velmora.exe: GUI subsystem, resources
# through windres, texts in UTF-8 like every source, statically linked (the
# toolchain file sets -static).
enable_language(RC)

set(VELMORA_WEB_BASE "https://www.velmora.example/" CACHE STRING
    "Base address of the web site the Help menu opens; ends in \"/\"")
if(NOT VELMORA_WEB_BASE MATCHES "/$")
  message(FATAL_ERROR "VELMORA_WEB_BASE must end in \"/\": ${VELMORA_WEB_BASE}")
endif()

add_executable(velmora WIN32
  ui/main_window.cpp
  ui/main_panel.cpp
  ui/options_sheet.cpp
  ui/track_dialog.cpp
  ui/file_chooser.cpp
  ui/job_texts.cpp
  ui/job_ui_win32.cpp
  ui/win_helpers.cpp
  ui/ui_language.cpp
  resources/velmora.rc
  resources/version.rc
)
target_compile_definitions(velmora PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:VELMORA_WEB_BASE="${VELMORA_WEB_BASE}">
  $<$<COMPILE_LANGUAGE:CXX>:WIN32_LEAN_AND_MEAN>
  $<$<COMPILE_LANGUAGE:CXX>:UNICODE> $<$<COMPILE_LANGUAGE:CXX>:_UNICODE>)
target_include_directories(velmora PRIVATE ${CMAKE_SOURCE_DIR})
set_source_files_properties(resources/velmora.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/velmora.ico;${CMAKE_SOURCE_DIR}/resources/resource.h;${CMAKE_SOURCE_DIR}/resources/texts.h;${CMAKE_SOURCE_DIR}/resources/localized.rc")
set_source_files_properties(resources/version.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/velmora.manifest;${CMAKE_SOURCE_DIR}/resources/texts.h")
target_link_libraries(velmora PRIVATE velmora_core comctl32 comdlg32 shell32 winmm gdi32 user32)
