# The product list's page of ten against 100,000 products, through the request client.
tarvik_bench(products_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/products_bench.cpp
  LIBS tarvik_products tarvik_standin)
