# The article list's requests against 100,000 articles, through the request client.
tarvik_bench(articles_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/articles_bench.cpp
  LIBS tarvik_articles tarvik_standin)
