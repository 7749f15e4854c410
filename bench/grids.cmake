# The editing grids against the large project; only where the desktop program is built.
if(TARGET kvz_ui)
  kvz_add_bench(grids
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GridsBench.cpp ${CMAKE_CURRENT_LIST_DIR}/LargeProject.cpp
            ${CMAKE_CURRENT_LIST_DIR}/OffscreenMain.cpp
    LIBS kvz_ui)
endif()
