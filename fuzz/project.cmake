kvz_add_fuzz(project_file ${CMAKE_CURRENT_LIST_DIR}/ProjectFileFuzz.cpp kvz_project)
kvz_add_fuzz(name_list ${CMAKE_CURRENT_LIST_DIR}/NameListFuzz.cpp kvz_project)
