# The desktop player: frame time of the menu and a jam yard at 1280x720 under llvmpipe (median and
# 95th percentile), launch to first frame, peak memory.
furrow_bench(bench_desktop SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_desktop.cpp LIBS furrow_app)
