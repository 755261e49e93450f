# The status stream's messages as a server card folds them.
#   build/tests/fuzz/fuzz_status -max_total_time=600
tarvik_fuzz(fuzz_status
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_status.cpp
          ${CMAKE_SOURCE_DIR}/servers/live_status_view.cpp
          ${CMAKE_SOURCE_DIR}/core/base/json.cpp
          ${CMAKE_SOURCE_DIR}/core/base/json_reader.cpp
          ${CMAKE_SOURCE_DIR}/core/base/multipart.cpp
  LIBS Qt6::Core nlohmann_json::nlohmann_json)
