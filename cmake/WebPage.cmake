# The browser page: horde.html with horde.js, horde.wasm and horde.data (content/ preloaded).
set(web_dir "${CMAKE_SOURCE_DIR}/platform/app/web")
# '$' does not survive CMake and Ninja: emcc reads these settings from a response file.
file(WRITE "${CMAKE_BINARY_DIR}/web_link.rsp"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]\n")
set_target_properties(horde PROPERTIES SUFFIX ".html")
target_link_options(horde PRIVATE
  "@${CMAKE_BINARY_DIR}/web_link.rsp"
  -sUSE_WEBGL2=1 -sFULL_ES3=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  # Debian's emcc calls htmlmin wrongly; the page is small anyway.
  -sMINIFY_HTML=0
  -fexceptions -lidbfs.js
  "-sEXPORTED_FUNCTIONS=[_main,_horde_dump,_horde_bench_setup]"
  "-sEXPORTED_RUNTIME_METHODS=[ccall,cwrap,FS,UTF8ToString]"
  # SHELL: keeps CMake from merging the repeated option.
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  # The UI font where the desktop finds it (fonts-dejavu-core).
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "SHELL:--shell-file ${web_dir}/page.html"
  "SHELL:--pre-js ${web_dir}/page.js")
set_property(TARGET horde APPEND PROPERTY LINK_DEPENDS "${web_dir}/page.html" "${web_dir}/page.js")
file(GLOB_RECURSE web_content CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
set_property(TARGET horde APPEND PROPERTY LINK_DEPENDS ${web_content})
