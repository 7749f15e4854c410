kvz_add_fuzz(discovery ${CMAKE_CURRENT_LIST_DIR}/DiscoveryFuzz.cpp kvz_discovery kvz_sim)
