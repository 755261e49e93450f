# The website list's requests against 100,000 websites on 50 servers, through the request client.
tarvik_bench(websites_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/websites_bench.cpp
  LIBS tarvik_base tarvik_standin)
