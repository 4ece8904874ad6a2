# Jam yards: the solver (A*, and breadth-first where it finishes) over the 50 yard templates,
# the exit-only planner, and generating all 50.
furrow_bench(bench_jam_solver SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_jam_solver.cpp
             LIBS furrow_jam_model)
