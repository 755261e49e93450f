# The stand-in as its own process against hostile local clients (pipelining without reading, idle
# connections past the descriptor limit, bodies left unfinished or trickling): its memory and a good
# call's wait beside each.
tarvik_bench(standin_hostile_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/standin_hostile_bench.cpp
  LIBS Qt6::Network Qt6::Sql)
target_compile_definitions(standin_hostile_bench PRIVATE TARVIK_BENCH_ASSET_DIR="${TARVIK_ASSET_DIR}")
add_dependencies(standin_hostile_bench norvane)
