# Containers: the dictionary's hash table and insertion-order list come from uthash
# (header only, Debian package uthash-dev).
find_path(UTHASH_INCLUDE_DIR uthash.h REQUIRED)
target_include_directories(fennec SYSTEM PUBLIC ${UTHASH_INCLUDE_DIR})
