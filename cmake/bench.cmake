# Benchmark tools (not tests): the dense file generator and the per-phase timer.
add_executable(make_dense bench/make_dense.cpp)
add_executable(engine_phases bench/engine_phases.cpp)
target_link_libraries(engine_phases PRIVATE velmora_core)
