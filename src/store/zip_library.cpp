/*
 * Finds libzip at run time and hands out its functions through one table of pointers that the
 * whole process shares. LoadZipLibrary fills the table at its first call and keeps the outcome,
 * failure included, so a failed load is not tried again. Zip goes through it and ends the process
 * when the load failed.
 */
#include "store/zip_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace vm {

namespace {

ZipLibrary Load() {
    ZipLibrary zip;
    void* library = ::dlopen(VM_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        zip.error = why ? why : VM_LIBZIP_SONAME " cannot be loaded";
        return zip;
    }
    bool all = true;
// One null pointer leaves `all` false for good, though the remaining names are still looked up.
#define VM_ZIP_RESOLVE(name)                                                  \
    zip.name = reinterpret_cast<decltype(zip.name)>(::dlsym(library, #name)); \
    all = all && zip.name;
    VM_ZIP_FUNCTIONS(VM_ZIP_RESOLVE)
#undef VM_ZIP_RESOLVE
    if (!all) {
        zip.error = VM_LIBZIP_SONAME " lacks a function this program calls";
        return zip;
    }
    zip.loaded = true;
    return zip;
}

}  // namespace

const ZipLibrary& LoadZipLibrary() {
    static const ZipLibrary zip = Load();
    return zip;
}

const ZipLibrary& Zip() {
    const ZipLibrary& zip = LoadZipLibrary();
    if (!zip.loaded) {
        std::fprintf(stderr, "Velmorinth cannot read ZIP archives without libzip: %s\n",
                     zip.error.c_str());
        std::exit(127);
    }
    return zip;
}

}  // namespace vm
