# Engine core: the cost of one frame step of a farm-sized scene.
furrow_bench(bench_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_frame.cpp LIBS furrow_core)
