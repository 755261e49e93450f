# The stand-in's workbook reader on hostile workbooks (each within the zip bounds): time and peak
# memory of one read per shape.
find_package(ZLIB REQUIRED)
tarvik_bench(workbooks_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/workbooks_bench.cpp
  LIBS tarvik_standin ZLIB::ZLIB)
