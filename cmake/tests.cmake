# Native tests (GoogleTest from Debian's libgtest-dev) and the end-to-end
# checks over the shared corpus.
find_package(GTest REQUIRED)

add_executable(velmora_tests
  tests/test_support.cpp
  tests/engine_primitives_test.cpp
  tests/engine_scan_test.cpp
  tests/engine_scan_workers_test.cpp
  tests/engine_compact_test.cpp
  tests/engine_filter_test.cpp
  tests/engine_rules_test.cpp
  tests/engine_heard_test.cpp
  tests/engine_truncate_test.cpp
  tests/engine_savings_test.cpp
  tests/engine_resync_test.cpp
  tests/engine_fast_path_test.cpp
  tests/note_count_test.cpp
  tests/smf_reader_test.cpp
  tests/rmid_container_test.cpp
)
target_link_libraries(velmora_tests PRIVATE velmora_core GTest::gtest_main)
target_compile_definitions(velmora_tests PRIVATE VELMORA_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus")
gtest_discover_tests(velmora_tests DISCOVERY_TIMEOUT 60)

# The settings store, the POSIX platform layer, the work dir and the job.
add_executable(velmora_job_tests
  tests/test_support.cpp
  tests/job_support.cpp
  tests/settings_test.cpp
  tests/contract/settings_contract_test.cpp
  tests/platform_posix_test.cpp
  tests/contract/platform_contract_test.cpp
  tests/contract/code_page_contract_test.cpp
  tests/work_dir_test.cpp
  tests/job_test.cpp
  tests/job_texts_test.cpp
  ui/job_texts.cpp
)
target_link_libraries(velmora_job_tests PRIVATE velmora_core GTest::gtest_main)
gtest_discover_tests(velmora_job_tests DISCOVERY_TIMEOUT 60)

# The command line and the end-to-end check over ../shared/corpus, both
# driving the native velmora program.
if(NOT WIN32)
  add_test(NAME velmora_cli
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/cli_test.py $<TARGET_FILE:velmora>)
  # Signals and kills at several moments of a conversion, two runs at once,
  # the mode of a private file.
  add_test(NAME velmora_cli_safety
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/cli_safety_test.py $<TARGET_FILE:velmora>)
  # In the sanitizer build the program's runs over the corpus are what is
  # new: its results are the release build's bytes (velmora_digests holds
  # both to one table), so mido and midicsv do not read them again.
  set(corpus_check_options "")
  if(VELMORA_SANITIZE)
    set(corpus_check_options --no-readers)
  endif()
  add_test(NAME velmora_corpus_e2e
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/e2e/corpus_check.py ${corpus_check_options}
                   $<TARGET_FILE:velmora>)
  # Without the corpus the check says "corpus_check: skipped, ..." and ctest
  # counts it as skipped (under CI=true it fails instead).
  set_tests_properties(velmora_corpus_e2e PROPERTIES TIMEOUT 900
                      SKIP_REGULAR_EXPRESSION "corpus_check: skipped, ")
endif()

# --verify over the wellformed corpus and on damaged results.
if(NOT WIN32)
  add_test(NAME velmora_verify
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/verify_test.py $<TARGET_FILE:velmora>)
  set_tests_properties(velmora_verify PROPERTIES TIMEOUT 600)
endif()

# The rules on channels several tracks share, on random files, against --verify.
if(NOT WIN32)
  add_test(NAME velmora_shared_channels
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/shared_channels_test.py $<TARGET_FILE:velmora>)
  set_tests_properties(velmora_shared_channels PROPERTIES TIMEOUT 600)
endif()

# Everything the converter produces over ../shared/corpus, with each rule set,
# byte for byte against tests/fixtures/conversion_digests.tsv.
if(NOT WIN32)
  add_test(NAME velmora_digests
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/digest_check.py $<TARGET_FILE:velmora>)
  set_tests_properties(velmora_digests PROPERTIES TIMEOUT 900
                      SKIP_REGULAR_EXPRESSION "digest_check: skipped, ")
endif()

# Faults while placing the output: the engine, the job and the work dir
# built against a platform layer whose calls the test can make fail
# (tests/faults/), which forwards to the real POSIX layer compiled once more
# under the namespace real_platform. Only this test links it; the product
# keeps its own layer.
if(NOT WIN32)
  add_library(velmora_real_platform OBJECT platform/files_posix.cpp platform/processes_posix.cpp)
  target_include_directories(velmora_real_platform PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(velmora_real_platform PRIVATE platform=real_platform)
  add_library(velmora_faulty_job STATIC
    platform/engine_files.cpp
    job/conversion_job.cpp
    job/outcome.cpp
    job/work_dir.cpp
    platform/code_page.cpp
    platform/code_page_posix.cpp
    platform/place_file.cpp
    tests/faults/faulty_platform.cpp
    tests/faults/notes_lost_stub.cpp
    resources/difference_texts.cpp
    $<TARGET_OBJECTS:velmora_real_platform>
  )
  target_include_directories(velmora_faulty_job PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(velmora_faulty_job PUBLIC velmora_engine)
  add_executable(velmora_job_faults_tests
    tests/test_support.cpp
    tests/job_support.cpp
    tests/job_faults_test.cpp
    ui/job_texts.cpp
  )
  target_link_libraries(velmora_job_faults_tests PRIVATE velmora_faulty_job GTest::gtest_main)
  gtest_discover_tests(velmora_job_faults_tests DISCOVERY_TIMEOUT 60)
endif()

# The inputs on which the fuzzer found faults, replayed through its checks.
add_executable(velmora_fuzz_regression_tests
  tests/test_support.cpp
  tests/fuzz/smf_check.cpp
  tests/fuzz_regression_test.cpp
)
target_link_libraries(velmora_fuzz_regression_tests PRIVATE velmora_core GTest::gtest_main)
gtest_discover_tests(velmora_fuzz_regression_tests DISCOVERY_TIMEOUT 60)

# --stats: the printed lines add up to the size difference.
add_test(NAME cli_stats COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/stats_test.py
         $<TARGET_FILE:velmora> ${CMAKE_SOURCE_DIR}/../shared/corpus)
