// The program's own pictures, decoded when the program was built (tools/bake_pictures.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vm::shell {

// One size of a picture: width x height pixels of premultiplied ARGB, a row after another.
struct BakedPicture {
    const char* name;  // the file's name without ".png"
    int width, height;
    const std::uint32_t* pixels;
};
// Every size of every picture, the sizes of one picture next to each other.
extern const BakedPicture kBakedPictures[];
extern const std::size_t kBakedPictureCount;

}  // namespace vm::shell
