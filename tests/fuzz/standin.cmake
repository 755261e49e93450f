# The stand-in's request bodies: the multipart and form parsers and the folding into one map.
#   build/tests/fuzz/fuzz_standin_form -dict=tests/fuzz/standin_form.dict -max_total_time=600
tarvik_fuzz(fuzz_standin_form
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_standin_form.cpp
          ${CMAKE_SOURCE_DIR}/standin_backend/multipart.cpp
          ${CMAKE_SOURCE_DIR}/standin_backend/form_fold.cpp
  LIBS Qt6::Core nlohmann_json::nlohmann_json)

# The workbook road of the SQL runner and the article import: bytes, the zip reader, the sheet
# reader (small bounds, so that the refusals are reached too).
#   build/tests/fuzz/fuzz_standin_workbook -dict=tests/fuzz/standin_workbook.dict -max_total_time=600 tests/fuzz/corpus/fuzz_standin_workbook
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(FUZZ_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
tarvik_fuzz(fuzz_standin_workbook
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_standin_workbook.cpp
          ${CMAKE_SOURCE_DIR}/standin_backend/excel_sheet.cpp
          ${CMAKE_SOURCE_DIR}/standin_backend/zip_reader.cpp
  LIBS Qt6::Core PkgConfig::FUZZ_XLSXWRITER ZLIB::ZLIB)

# The product CSV import: the record reader and the product rows.
#   build/tests/fuzz/fuzz_standin_csv -max_total_time=600 tests/fuzz/corpus/fuzz_standin_csv
tarvik_fuzz(fuzz_standin_csv
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_standin_csv.cpp ${CMAKE_SOURCE_DIR}/standin_backend/product_csv.cpp
  LIBS Qt6::Core)
