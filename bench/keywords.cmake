# The keyword list's pages and the publish-task list against a stand-in holding 100,000 of each.
tarvik_bench(keywords_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/keywords_bench.cpp
  LIBS tarvik_standin Qt6::Sql)
