# The parameter editor opening a large view; only where the desktop program is built.
if(TARGET kvz_ui)
  kvz_add_bench(params
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParamEditorBench.cpp ${CMAKE_CURRENT_LIST_DIR}/OffscreenMain.cpp
    LIBS kvz_ui)
  target_compile_definitions(bench_params PRIVATE KVZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
