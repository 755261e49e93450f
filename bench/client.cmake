# The request client: small requests, a large answer, and the raw floor beside them.
tarvik_bench(client_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_bench.cpp
  LIBS tarvik_base tarvik_standin)
