# How long the stand-in takes to stop while a call over the whole article library runs: the
# executable after SIGTERM, and the backend in the application's process as it quits.
tarvik_bench(shutdown_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown_bench.cpp
  LIBS tarvik_standin Qt6::Network Qt6::Sql)
target_compile_definitions(shutdown_bench PRIVATE TARVIK_BENCH_ASSET_DIR="${TARVIK_ASSET_DIR}")
add_dependencies(shutdown_bench norvane)
