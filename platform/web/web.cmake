# The web page: the same program built with Emscripten. The platform library takes the web
# backend (console, cursor, graphics, the scratch file in the module's memory) in place of the
# native files that reach the terminal, the desktop, the disk and libpng; memory, the framebuffer,
# the line reader and the write loop are the native ones. No Emscripten file system: nothing in
# the page opens a file. Output: page/ with index.html, wendril.js and wendril.wasm, servable as
# they are, sw.js (the service worker that keeps them for use offline) and wendril.html (the
# whole page in one file).
file(GLOB web_backend_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/*.cpp)
set_property(TARGET wendril_platform PROPERTY SOURCES ${web_backend_sources}
  ${CMAKE_SOURCE_DIR}/platform/picture/framebuffer.cpp ${CMAKE_SOURCE_DIR}/platform/picture/picture.cpp
  ${CMAKE_SOURCE_DIR}/platform/input/line.cpp ${CMAKE_SOURCE_DIR}/platform/input/character_width.cpp
  ${CMAKE_SOURCE_DIR}/platform/system/memory.cpp
  ${CMAKE_SOURCE_DIR}/platform/system/write_all.cpp ${CMAKE_SOURCE_DIR}/platform/text/utf8.cpp)

function(wendril_web_page)
  set(out ${CMAKE_BINARY_DIR}/page)
  set(library ${CMAKE_SOURCE_DIR}/platform/web/library.js)
  # The page's script in parts, a job each, joined in this order (each may use what comes before).
  set(page_parts state panel address png screen plan session controls share start)
  list(TRANSFORM page_parts PREPEND ${CMAKE_SOURCE_DIR}/platform/web/page/)
  list(TRANSFORM page_parts APPEND .js)
  set(key_headers ${CMAKE_SOURCE_DIR}/platform/input/key_decoder.h ${CMAKE_SOURCE_DIR}/platform/web/page.h)
  set(page_script ${CMAKE_BINARY_DIR}/page.js)
  set(page_html ${CMAKE_SOURCE_DIR}/platform/web/index.html)
  set(finish ${CMAKE_SOURCE_DIR}/platform/web/finish_page.mjs)
  set(worker ${CMAKE_SOURCE_DIR}/platform/web/sw.js)
  set(manifest ${CMAKE_SOURCE_DIR}/platform/web/worker_manifest.mjs)
  find_program(WENDRIL_NODE NAMES node nodejs REQUIRED)
  set(WENDRIL_PAGE_ADDRESS "" CACHE STRING
    "Where the page is published (https://...): the single file opened from the disk shares mazes by it")
  add_custom_command(OUTPUT ${page_script}
    COMMAND ${WENDRIL_NODE} ${finish} join ${page_script} ${key_headers} -- ${page_parts}
    DEPENDS ${finish} ${key_headers} ${page_parts}
    COMMENT "The page's script joined from platform/web/page/"
    VERBATIM)
  add_custom_target(wendril_page_script DEPENDS ${page_script})
  add_executable(wendril_web ${CMAKE_SOURCE_DIR}/driver/web_main.cpp)
  target_link_libraries(wendril_web PRIVATE wendril_driver)
  add_dependencies(wendril_web wendril_page_script)
  set_target_properties(wendril_web PROPERTIES
    OUTPUT_NAME wendril SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${out}
    LINK_DEPENDS "${library};${page_script};${page_html};${finish};${worker};${manifest}")
  target_link_options(wendril_web PRIVATE
    -sASYNCIFY
    "-sASYNCIFY_IMPORTS=[page_line_byte,page_key,page_turn]"
    # No function pointer leads to a wait: the program has no callbacks.
    -sASYNCIFY_IGNORE_INDIRECT=1
    -sASYNCIFY_STACK_SIZE=16384
    -sMODULARIZE=1 -sEXPORT_NAME=createWendril
    "-sEXPORTED_RUNTIME_METHODS=[callMain]"
    -sENVIRONMENT=web
    -sFILESYSTEM=0
    --js-library ${library}
    --extern-post-js ${page_script})
  # The page copied with each link, never at configure time: finish_page.mjs rewrites it, and a
  # copy made again by a later configure would no longer be the page whose bytes sw.js names.
  # Then the script minified, the service worker with this build's version and files, the single
  # file wendril.html; Debian's terser and node modules (NODE_PATH, as for Emscripten's own tools).
  add_custom_command(TARGET wendril_web POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${page_html} ${out}/index.html
    COMMAND ${CMAKE_COMMAND} -E env "NODE_PATH=/usr/share/nodejs:$ENV{NODE_PATH}"
      ${WENDRIL_NODE} ${finish} ${out} ${worker} ${WENDRIL_PAGE_ADDRESS}
    VERBATIM)
endfunction()
