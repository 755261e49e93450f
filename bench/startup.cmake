# From the program's start to the home page showing its packs, on the real start-up road.
set(startup_bench_libs tarvik_core)
set(startup_bench_defs TARVIK_BENCH_ASSET_DIR="${TARVIK_ASSET_DIR}")
foreach(lib tarvik_servers tarvik_site_packs)
  if(TARGET ${lib})
    list(APPEND startup_bench_libs ${lib})
    string(TOUPPER ${lib} upper)
    list(APPEND startup_bench_defs HAVE_${upper})
  endif()
endforeach()
tarvik_bench(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp ${CMAKE_SOURCE_DIR}/app/register_pages.cpp
  LIBS ${startup_bench_libs})
target_compile_definitions(startup_bench PRIVATE ${startup_bench_defs})
# The backend files it launches.
add_dependencies(startup_bench norvane tarvik_qzv)
