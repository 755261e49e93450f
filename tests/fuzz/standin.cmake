# The stand-in's request bodies: the multipart and form parsers and the folding into one map.
#   build/tests/fuzz/fuzz_standin_form -dict=tests/fuzz/standin_form.dict -max_total_time=600
tarvik_fuzz(fuzz_standin_form
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_standin_form.cpp
          ${CMAKE_SOURCE_DIR}/standin_backend/multipart.cpp
          ${CMAKE_SOURCE_DIR}/standin_backend/form_fold.cpp
  LIBS Qt6::Core nlohmann_json::nlohmann_json)
