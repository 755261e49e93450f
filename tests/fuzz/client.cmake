# The request client's decoding of answers with the decryption of their fields, and the settings
# loader. The exercised sources are compiled into each harness so that their coverage guides it.
set(fuzz_base ${CMAKE_SOURCE_DIR}/core/base)
set(fuzz_json_srcs ${fuzz_base}/json.cpp ${fuzz_base}/json_reader.cpp ${fuzz_base}/multipart.cpp ${fuzz_base}/multipart.h)
set(fuzz_platform_srcs ${fuzz_base}/app_state.cpp ${fuzz_base}/platform_common.cpp ${fuzz_base}/platform_linux.cpp
  ${fuzz_base}/platform_windows.cpp)

tarvik_fuzz(fuzz_answer SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_answer.cpp ${fuzz_base}/answer_decoding.cpp
  ${fuzz_base}/crypto.cpp ${fuzz_json_srcs} ${fuzz_platform_srcs}
  LIBS Qt6::Core nlohmann_json::nlohmann_json OpenSSL::Crypto)
tarvik_fuzz(fuzz_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_settings.cpp ${fuzz_base}/settings_store.cpp
  ${fuzz_base}/secret_store.cpp ${fuzz_json_srcs} ${fuzz_platform_srcs}
  LIBS Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json Qt6Keychain::Qt6Keychain)
foreach(harness fuzz_answer fuzz_settings)
  target_compile_definitions(${harness} PRIVATE $<$<PLATFORM_ID:Windows>:TARVIK_WINDOWS>)
endforeach()
