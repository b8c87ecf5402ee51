# The scheduler and the action manager key their tables with uthash (header-only, uthash-dev).
find_path(UTHASH_INCLUDE_DIR uthash.h REQUIRED)
target_include_directories(fennec PRIVATE ${UTHASH_INCLUDE_DIR})
