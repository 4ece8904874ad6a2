# Jam puzzle mode: the manager's per-frame count of vehicles in play and a whole frame of the real
# jam scene, with the fullest yard template copied in (and all 50 templates held inactive).
furrow_bench(bench_jam SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_jam.cpp LIBS furrow_app)
