# One full exchange through the engine against a simulated device, next to raw UDP; SendCmd throughput.
kvz_add_bench(net SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetBench.cpp LIBS kvz_sim)
