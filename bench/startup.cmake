# From the program's start to the home page showing its packs, on the real start-up road.
tarvik_bench(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp LIBS tarvik_pages)
target_compile_definitions(startup_bench PRIVATE TARVIK_BENCH_ASSET_DIR="${TARVIK_ASSET_DIR}")
# The backend files it launches.
add_dependencies(startup_bench norvane tarvik_qzv)
