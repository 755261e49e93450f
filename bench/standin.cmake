# The stand-in under hostile sizes and load: folding many names, long id and keyword lists, and a
# quick request among 200 simultaneous logins.
tarvik_bench(standin_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/standin_bench.cpp
  LIBS tarvik_standin Qt6::Network)
