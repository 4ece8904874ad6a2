# The driving scene with the selected tractor driven: a headless logic and physics frame, a drawn
# frame at 1280x720 under llvmpipe, loading the scene (prepare, activate), peak memory.
furrow_bench(bench_driving SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_driving.cpp LIBS furrow_app)
