# From a click on the rail or the sub-menu to the new page's first content, in the real window
# against the stand-in: the main lists with two servers, and the server list with 1,000.
tarvik_bench(page_switch_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_switch_bench.cpp
  LIBS tarvik_pages tarvik_test_support)
