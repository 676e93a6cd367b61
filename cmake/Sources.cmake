# Targets take every source under their folders, so adding a class needs no edit here.
function(nimbo_collect_sources out)
    set(files)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

function(nimbo_add_library name)
    nimbo_collect_sources(sources ${ARGN})
    if(NOT sources)
        # A folder group with no classes yet still gives a linkable target.
        set(sources ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
        file(WRITE ${sources} "")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
