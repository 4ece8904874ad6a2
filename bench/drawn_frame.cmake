# Drawn frames in the window under llvmpipe at 1280x720 (menu, garage, jam yard, driving scene):
# wall time and CPU time summed over the rasteriser's threads, per frame.
furrow_bench(bench_drawn_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_drawn_frame.cpp
             LIBS furrow_app)
