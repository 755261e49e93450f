# The stand-in under eight clients at once for two minutes (lists, writes and slow imports mixed),
# with its write-ahead log through the load and after SIGTERM, and every quick method over 100,000
# rows with its widest request.
tarvik_bench(standin_soak_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/standin_soak_bench.cpp
  LIBS tarvik_standin Qt6::Network Qt6::Sql)
# The load goes to the stand-in as a process of its own, which it also ends with SIGTERM.
target_compile_definitions(standin_soak_bench PRIVATE TARVIK_BENCH_ASSET_DIR="${TARVIK_ASSET_DIR}")
add_dependencies(standin_soak_bench norvane)
tarvik_bench(standin_quick_methods_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/standin_quick_methods_bench.cpp
  LIBS tarvik_standin Qt6::Sql)
