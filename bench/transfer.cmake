kvz_add_bench(transfer SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransferBench.cpp LIBS kvz_transfer kvz_sim PkgConfig::LIBZIP)
target_include_directories(bench_transfer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_transfer PRIVATE KVZ_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(bench_transfer kvz)
