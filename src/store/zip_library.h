// libzip, loaded at its first use instead of with the program: the library and the
// cryptography library it needs cost every start about a millisecond and a half before the
// window could paint, and the first archive is opened after it has.
#pragma once

#include <zip.h>

#include <string>

namespace vm {

// Every function of libzip the program calls.
// clang-format off
#define VM_ZIP_FUNCTIONS(F) \
    F(zip_close) F(zip_delete) F(zip_discard) F(zip_error_fini) F(zip_error_init) \
    F(zip_error_init_with_code) F(zip_error_strerror) F(zip_fclose) F(zip_file_add) \
    F(zip_file_get_external_attributes) F(zip_file_strerror) F(zip_fopen_index) F(zip_fread) \
    F(zip_get_name) F(zip_get_num_entries) F(zip_open) F(zip_open_from_source) \
    F(zip_set_file_compression) F(zip_source_buffer_create) F(zip_source_close) \
    F(zip_source_file) F(zip_source_free) F(zip_source_keep) F(zip_source_open) \
    F(zip_source_read) F(zip_source_seek) F(zip_source_tell) F(zip_stat_index) \
    F(zip_stat_init) F(zip_strerror)
// clang-format on

struct ZipLibrary {
#define VM_ZIP_POINTER(name) decltype(&::name) name = nullptr;
    VM_ZIP_FUNCTIONS(VM_ZIP_POINTER)
#undef VM_ZIP_POINTER
    bool loaded = false;
    std::string error;  // why it is not, when it is not
};

// Loads the library once, from any thread; whether it could be is told in `loaded`.
const ZipLibrary& LoadZipLibrary();
// The loaded library. A program without it cannot read a packet: it says so and ends, as it
// would have ended at its start when the library was linked into it.
const ZipLibrary& Zip();

}  // namespace vm
