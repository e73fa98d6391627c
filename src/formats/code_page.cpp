#include "formats/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>
#include <stdexcept>

namespace vm {

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// Opening a descriptor loads conversion tables, so each direction is opened once per thread and
// kept; a descriptor carries conversion state and must not be shared between threads.
iconv_t Descriptor(const char* to, const char* from) {
    thread_local std::map<std::string, IconvHandle> cache;
    std::string key = std::string(from) + '>' + to;
    auto found = cache.find(key);
    if (found != cache.end()) return static_cast<iconv_t>(found->second.get());
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::invalid_argument("unknown code page conversion " + key);
    }
    cache.emplace(key, IconvHandle(static_cast<void*>(cd)));
    return cd;
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0u) == 0x80u;
}

// The bytes to drop at an unconvertible point of UTF-8 input: a whole character when it is well
// formed, otherwise its lead byte and the continuation bytes that follow it.
std::size_t Utf8Skip(const char* p, std::size_t left) {
    auto lead = static_cast<unsigned char>(p[0]);
    std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < expected && n < left && IsContinuation(static_cast<unsigned char>(p[n]))) ++n;
    return n;
}

std::string Convert(std::string_view input, const char* to, const char* from, bool toUtf8) {
    iconv_t cd = Descriptor(to, from);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(input.size() * (toUtf8 ? 2 : 1));
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // Invalid or incomplete input, or a character the target cannot hold: mark it and go
        // on, so that one odd byte never loses the rest of a message.
        out += toUtf8 ? kReplacementUtf8 : std::string_view("?");
        std::size_t skip = toUtf8 ? 1 : Utf8Skip(in, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace

std::string DecodeText(std::string_view bytes, const char* codePage) {
    return Convert(bytes, "UTF-8", codePage, true);
}

std::string EncodeText(std::string_view utf8, const char* codePage) {
    return Convert(utf8, codePage, "UTF-8", false);
}

}  // namespace vm
