# UI: the cost of routing pointers through a canvas of 300 elements, per frame.
furrow_bench(bench_ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ui.cpp LIBS furrow_ui furrow_core)
