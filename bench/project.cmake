kvz_add_bench(project
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProjectBench.cpp ${CMAKE_CURRENT_LIST_DIR}/LargeProject.cpp
  LIBS kvz_project)
