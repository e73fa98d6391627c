// Decodes the program's pictures when it is built, into a source file of their pixels: the
// window then shows them without reading a file or starting an image reader, which cost the
// start a few milliseconds. Each picture is kept at its own size and at 16 pixels, the size
// of the tool bar's and the tree's pictures, scaled as an icon would scale it when painted.
//
//   bake_pictures OUT.cpp PICTURE.png...
#include <QFileInfo>
#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSmall = 16;

std::string Identifier(const std::string& name) {
    std::string id;
    for (char c : name) id += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
    return id;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bake_pictures OUT.cpp PICTURE.png...\n");
        return 2;
    }
    std::string pixels, table;
    for (int a = 2; a < argc; ++a) {
        QImage picture(QString::fromLocal8Bit(argv[a]));
        if (picture.isNull()) {
            std::fprintf(stderr, "bake_pictures: %s is no picture it can read\n", argv[a]);
            return 1;
        }
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const std::string name =
            QFileInfo(QString::fromLocal8Bit(argv[a])).completeBaseName().toStdString();
        std::vector<QImage> sizes{picture};
        if (picture.width() > kSmall || picture.height() > kSmall)
            sizes.push_back(
                picture.scaled(kSmall, kSmall, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        for (const QImage& image : sizes) {
            const std::string id = "k" + Identifier(name) + "_" + std::to_string(image.width());
            pixels += "const std::uint32_t " + id + "[] = {";
            for (int y = 0; y < image.height(); ++y) {
                const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    char word[16];
                    std::snprintf(word, sizeof word, "%s0x%08x", (x % 8 == 0) ? "\n    " : " ",
                                  line[x]);
                    pixels += word;
                    pixels += ',';
                }
            }
            pixels += "\n};\n";
            table += "    {\"" + name + "\", " + std::to_string(image.width()) + ", " +
                     std::to_string(image.height()) + ", " + id + "},\n";
        }
    }
    const std::string source =
        "// Written by bake_pictures from the program's pictures: do not edit.\n"
        "#include \"shell/baked_pictures.h\"\n\n"
        "namespace vm::shell {\n\nnamespace {\n\n" +
        pixels + "\n}  // namespace\n\nconst BakedPicture kBakedPictures[] = {\n" + table +
        "};\nconst std::size_t kBakedPictureCount = sizeof kBakedPictures / sizeof "
        "kBakedPictures[0];\n\n}  // namespace vm::shell\n";
    std::FILE* out = std::fopen(argv[1], "wb");
    bool written = out && std::fwrite(source.data(), 1, source.size(), out) == source.size();
    written = out && std::fclose(out) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "bake_pictures: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
