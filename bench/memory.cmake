# Resident memory at rest on the home page against a bare window, over many rounds of the rail's
# pages, and with the publish dialog over 100,000 websites (whose database the stand-in library
# fills beforehand).
tarvik_bench(memory_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_bench.cpp LIBS tarvik_pages tarvik_standin)
target_compile_definitions(memory_bench PRIVATE TARVIK_BENCH_ASSET_DIR="${TARVIK_ASSET_DIR}")
# The reference: Qt Widgets alone, the same compile and link flags, none of the project's
# precompiled headers.
add_executable(bare_window EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_include_directories(bare_window PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
set_target_properties(bare_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(benches bare_window)
# The reference it runs, the stand-in it starts as a process of its own, and the backend library
# the publish dialog's start loads.
add_dependencies(memory_bench bare_window norvane tarvik_qzv)
