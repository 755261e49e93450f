# The stand-in under eight clients at once for two minutes (lists, writes and slow imports mixed),
# and every quick method over 100,000 rows with its widest request.
tarvik_bench(standin_soak_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/standin_soak_bench.cpp
  LIBS tarvik_standin Qt6::Network Qt6::Sql)
tarvik_bench(standin_quick_methods_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/standin_quick_methods_bench.cpp
  LIBS tarvik_standin Qt6::Sql)
