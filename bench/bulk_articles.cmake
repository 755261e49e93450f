# Calls over a library of large articles (163 of 2 MB) against the built stand-in as a process of
# its own: its peak memory in each, and how long quick writes wait meanwhile.
tarvik_bench(bulk_articles_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bulk_articles_bench.cpp
  LIBS Qt6::Network Qt6::Sql)
target_compile_definitions(bulk_articles_bench PRIVATE TARVIK_BENCH_ASSET_DIR="${TARVIK_ASSET_DIR}")
add_dependencies(bulk_articles_bench norvane)
