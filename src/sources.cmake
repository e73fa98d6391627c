# The sources of each layer of the core, relative to src/: read by src/CMakeLists.txt and by the
# fuzz build, which compiles its own instrumented copy of the core.
set(VM_LAYERS formats store settings model personal reading navigation replies session)
set(VM_SOURCES_formats
  bbs_screen.cpp blue_wave.cpp code_page.cpp codecs.cpp fido_address.cpp message_date.cpp olc.cpp pdq.cpp
  reply_records.cpp
  qwk.cpp qwk_convert.cpp rtf_text.cpp status_file.cpp)
set(VM_SOURCES_store archive.cpp archive_append.cpp background_unpacking.cpp files.cpp qwk_work.cpp store.cpp
  zip_library.cpp zip_writer.cpp)
set(VM_SOURCES_settings code_pages.cpp ini_file.cpp remembered.cpp settings.cpp)
set(VM_SOURCES_model browser.cpp command.cpp command_states.cpp command_surface.cpp keys.cpp options.cpp popup_rules.cpp
  bounded_reads.cpp listed_headers.cpp ports.cpp)
set(VM_SOURCES_personal address_book.cpp signatures.cpp taglines.cpp)
set(VM_SOURCES_reading
  code_page_choice.cpp edit_commands.cpp message_status.cpp message_text.cpp outbox_editing.cpp
  print_save.cpp rtf_document.cpp rtf_reader.cpp unpacked_packet.cpp viewer.cpp)
set(VM_SOURCES_navigation listings.cpp packets.cpp search.cpp threads.cpp)
set(VM_SOURCES_replies
  area_config.cpp compose.cpp outbox_delete.cpp qwk_reply.cpp reply_packet.cpp write_reply.cpp)
set(VM_SOURCES_session
  add_bbs.cpp find.cpp open_packet_file.cpp read_on.cpp refresh.cpp session.cpp tagline_take.cpp)

# libzip is loaded when first used (store/zip_library.cpp), by the name its library file gives
# itself; `target` gets the name and the loader. LIBZIP is the pkg-config result of libzip.
function(vm_load_libzip_later target)
  list(GET LIBZIP_LINK_LIBRARIES 0 library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dump ERROR_QUIET)
  if(NOT dump MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "Cannot read the library name of ${library}")
  endif()
  target_compile_definitions(${target} PRIVATE VM_LIBZIP_SONAME="${CMAKE_MATCH_1}")
  target_include_directories(${target} PUBLIC ${LIBZIP_INCLUDE_DIRS})
  target_link_libraries(${target} PUBLIC ${CMAKE_DL_LIBS})
endfunction()
